// Planted for the include-order check: every file of src/app stands in a
// room, so one at its top fails even when it includes nothing of the program.

int planted_answer() { return 42; }
