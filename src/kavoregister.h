// Account registration: checks the typed account data against the
// service's rules, posts it to the account-creation page of the web host
// and reports the outcome; a failure leaves its reason in the registration
// message.
#pragma once

#include <functional>
#include <string>

// The localised key of the first rule the data breaks, or null when it
// passes every check. Lengths count bytes; bytes from 0x80 on are neither
// letters nor digits.
const char *register_check(const char *user, const char *password, const char *password2,
                           const char *email);
// The request body, every value form-encoded (never cut).
std::string register_body(const char *user, const char *password, const char *email,
                          const char *referrer);
// Whether a reply means the account was created: its first line is "OK".
bool register_reply_ok(const std::string &reply);

// Registers, blocking up to timeout seconds: 0 created, 1 not (the reason
// in the registration message).
int quick_register(const char *user, const char *password, const char *password2,
                   const char *email, const char *referrer, int timeout);
// The same with the transfer on the account worker: 1 when a check failed
// (nothing sent), else 2 and done(0 or 1) runs later on the main thread.
int quick_register_async(const char *user, const char *password, const char *password2,
                         const char *email, const char *referrer, int timeout,
                         std::function<void(int)> done);

// Sets the registration message (at most 255 bytes); 1.
int register_set_error(const char *text);
const char *register_get_error();
// The message wrapped at width characters (a static buffer, valid until
// the next call).
const char *register_get_errorln(int width);
