// The program's one lasting window and its eleven controls.
#pragma once

// Builds and shows the main window: finds the user's name, creates the
// window and its controls, fills the server list, gives the buttons their
// faces, shows it on its grey background and leaves the focus in
// OldPasswordEdit. Called once by start-up.
void BuildMainWindow();
