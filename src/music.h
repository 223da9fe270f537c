// The music player: the music files of a user's folder custom/<user>/
// (names containing "ogg") form the playlist; one track plays at a time
// with a fade-in, and when it ends the next one starts by the playlist
// mode (0 normal, 1 random, 2 repeat).
#pragma once

// Plays the user's music, else that of the first default player folder
// ("kavo", "uke", "zerodo", "ukeko") that has any. -1 when none has any.
int start_music(const char *user);
// Plays the tracks of custom/<user>/ from the queued one: 1 when the
// folder has none (or the name is refused), else as play_track.
int play_user(const char *user);
// Plays one file: 0 started, 2 the option music is off, 3 unreadable.
int play_track(const char *path);
// Lists the folder again and plays the queued track; 1 when it is empty.
int play_current_track();
// Play the queued track, then move the queue on or back.
int play_next_track();
int play_prev_track();
// The mixer's end-of-music hook (the audio thread): only marks the track
// as done.
void on_track_done();
// Main thread, once per pass of the main loop: starts the next track by
// the playlist mode when the last one has ended.
void update_music();

void pause_music();
void resume_music();
void stop_music();

// Applied while the option music is on; stored kept within 0..128.
void set_music_volume(int volume);
int get_music_volume();
int get_max_volume();

// Any int is accepted; "normal", "random", "repeat", else "unknown".
void set_playlist_type(int mode);
const char *get_playlist_type();

const char *get_track_name();
int get_current_track();
int get_num_tracks();
// The name of playlist entry i, or "none".
const char *get_track_queue(int i);
const char *get_music_username();
