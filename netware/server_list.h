// Who the user is and which file servers the workstation is attached to,
// gathered once while the main window is built.
#pragma once

// UserName := the login name on connection handle 1, blanks trimmed at both
// ends; empty when the library reports no name.
void FindUserName();

// Scans the home connection's bindery for file servers (exactly eight scan
// calls), keeps them in ServerTable, adds a row to ServerList for each one
// the workstation is attached to, and selects every row.
void FillServerList();
