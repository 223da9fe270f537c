// The first line of every logged-in line connection.
#pragma once

// "mlogin <user> <md5 of password> 0 <md5 of the primary adapter's
// hardware address text>\n", at most 511 characters. The text belongs to
// the calling thread and stays valid until its next call. The password
// itself is never part of the line.
const char *get_mlogin_str(const char *user, const char *password);
// Forgets the adapter list so that the next line reads it again.
void mlogin_reset_adapters();
