// The account login and the stored login.
#pragma once

// The stored login into name and password (32 bytes each); 1 when none
// is stored, else 0.
int get_login_info_s(char *name, char *password);
// Checks the login with the account gateway: 0 accepted, 1 refused (or the
// request could not start), 2 transfer error.
int http_login(const char *name, const char *password, int timeout);
// The text of the last refusal.
const char *login_get_error();
// Whether a stored login exists.
bool have_login_pass();
