// The RPG values of a player as one protocol line.
#pragma once

struct rpg_t;

// Reads "a b c d e f" into r; a value outside its range becomes 0 (a, b,
// c: 0..200; d: 0..300; e: 0..1000; f: 0..300).
void parse_rpg_str(const char *payload, rpg_t *r);
// The line "RPG <player>;a b c d e f\n" in a static buffer.
const char *get_rpg_str(int player, const rpg_t *r);
