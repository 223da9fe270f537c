// A player's item record. Each player row holds one; the match code only
// holds it and zero-fills it with the row.
#pragma once

#include <cstdint>

// The item fields arrive with the item readers; until then the record
// carries nothing.
struct custom_t {
    int32_t unused;
};

// ---- Deferred records: item lines from servers and replays land here

// The deferred record of player slot 0..3; null for any other slot.
custom_t *get_custom_deferred(int player);
// Zero-fills the four deferred records.
void clear_custom_deferred();
// Zero-fills the deferred records and the records of player slots 0..3.
void clear_customs();

// ---- Item line readers (the payload after the first semicolon)

void parse_bodcol_str(const char *payload, custom_t *record);
void parse_gradcol1_str(const char *payload, custom_t *record);
void parse_gradcol2_str(const char *payload, custom_t *record);
void parse_trailcol_str(const char *payload, custom_t *record);
void parse_item_str(const char *payload, custom_t *record);
void parse_decal_str(const char *payload, custom_t *record);
void parse_text_str(const char *payload, custom_t *record);
