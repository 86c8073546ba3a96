// Placeholder until this part of the program is written.
