/*
 * Checks the typed account data, posts it as a form to the web host and turns the reply into 0 for
 * created or 1 for not created. Both entry points run the same steps: the rule check, the host
 * check, the request body, the transfer, then the reading of the reply. One waits for the
 * transfer, while the other hands it to the account worker and reports through a callback.
 * Failures on either path write the same static message, which the getters return plain or
 * wrapped.
 */
#include "kavoregister.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "account_worker.h"
#include "downloader.h"
#include "gui/account_style.h"
#include "kv_localize.h"
#include "kv_login.h"
#include "string_util.h"
#include "unicode.h"
#include "urlencode.h"

// A success does not clear this, so the text belongs to the latest failure and says nothing about
// a later registration that worked.
static char register_msg[256];

using account_style::text_of;

static bool ascii_alnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The order of the tests decides which single message the user sees: "ab" with an empty password
// reports the short name, not the missing password. None of the arguments may be null.
const char *register_check(const char *user, const char *password, const char *password2,
                           const char *email)
{
    size_t n = strlen(user);
    if (n == 0)
        return "PleaseEnterYourUsername";
    if (n < 4)
        return "UsernameLesserThan4Characters";
    if (n > 12)
        return "UsernameMoreThan12Characters";
    for (const unsigned char *p = (const unsigned char *)user; *p; p++)
        if (!ascii_alnum(*p))
            return "UsernameMustBeAlphaNumeric";
    if (!*password)
        return "PleaseEnterYourPassword";
    if (!*password2)
        return "PleaseRetypeYourPassword";
    // Equality comes before length and strength, so those two need to look at only one of the
    // passwords.
    if (strcmp(password, password2) != 0)
        return "MismatchingPasswords";
    if (strlen(password) < 8)
        return "PasswordTooShort";
    bool digit = false, upper = false, lower = false;
    for (const unsigned char *p = (const unsigned char *)password; *p; p++) {
        // Each flag stays set once a byte has matched; "Passw0rd" ends with all three true,
        // "password1" lacks the capital.
        digit |= *p >= '0' && *p <= '9';
        upper |= *p >= 'A' && *p <= 'Z';
        lower |= *p >= 'a' && *p <= 'z';
    }
    if (!digit || !upper || !lower)
        return "PasswordNotStrongEnough";
    // The address is optional. A given one needs an @ that is not its first character and a dot
    // somewhere.
    if (*email) {
        const char *at = strchr(email, '@');
        if (!at || at == email || !strchr(email, '.'))
            return "PleaseEnterAValidEmailAddress";
    }
    return nullptr;
}

std::string register_body(const char *user, const char *password, const char *email,
                          const char *referrer)
{
    // Empty optional fields are left out altogether: name "abcd" and password "Passw0rd" alone
    // give "username=abcd&password=Passw0rd". The referrer may be null, the email may not.
    std::string body = "username=" + url_encoded(user);
    if (*email)
        body += "&email=" + url_encoded(email);
    body += "&password=" + url_encoded(password);
    if (referrer && *referrer)
        body += "&referrer=" + url_encoded(referrer);
    return body;
}

bool register_reply_ok(const std::string &reply)
{
    // Without a line break the search yields npos and substr takes the whole reply, so a bare "OK"
    // passes as well; "OKAY" does not.
    std::string first = reply.substr(0, reply.find_first_of("\r\n"));
    return first == "OK";
}

static std::string joined(std::initializer_list<const char *> parts)
{
    // The blank goes in only once some text is there, so an empty first part leaves no leading
    // blank.
    std::string out;
    for (const char *p : parts) {
        if (!out.empty())
            out += ' ';
        out += p;
    }
    return out;
}

// The outcome of one transfer as the registration message; 0 created.
static int outcome(const account_reply &reply)
{
    if (reply.result == 1) {
        register_set_error(joined({text_of("Error!"), text_of("CreateAccountFromKavoslam"),
                                   main_site_name(), text_of("KavoslamFromCreateAccount")})
                               .c_str());
        return 1;
    }
    if (reply.result == 2) {
        fprintf(stderr, "Unable to log in. Curl error: %d %s\n", reply.curl_code,
                reply.error.c_str());
        register_set_error(joined({text_of("NetworkError!"), text_of("CreateAccountFromKavoslam"),
                                   main_site_name(), text_of("KavoslamFromCreateAccount"),
                                   reply.error.c_str()})
                               .c_str());
        return 1;
    }
    if (register_reply_ok(reply.body))
        return 0;
    // The first six bytes of a refusal are skipped and the rest becomes the message, so a 10-byte
    // reply shows its last four. Six bytes or fewer leave the message empty.
    register_set_error(reply.body.size() > 6 ? reply.body.c_str() + 6 : "");
    return 1;
}

// Without a web host nothing is asked; the message names the setting.
static bool host_set()
{
    if (web_host_ready(HOST_WEB))
        return true;
    register_set_error("No web address is set (setting \"webhost\")");
    return false;
}

static bool checked(const char *user, const char *password, const char *password2,
                    const char *email)
{
    // The check returns a key, not display text, so it is localised here before it is stored.
    const char *failed = register_check(user, password, password2, email);
    if (failed)
        register_set_error(text_of(failed));
    return !failed;
}

int quick_register(const char *user, const char *password, const char *password2,
                   const char *email, const char *referrer, int timeout)
{
    // The data is checked first, so a broken rule is reported even when no host is set.
    if (!checked(user, password, password2, email) || !host_set())
        return 1;
    std::string url = std::string(web_host()) + "/gen_account_new.php";
    return outcome(
        account_https_post(url, register_body(user, password, email, referrer), timeout, 1023));
}

int quick_register_async(const char *user, const char *password, const char *password2,
                         const char *email, const char *referrer, int timeout,
                         std::function<void(int)> done)
{
    if (!checked(user, password, password2, email) || !host_set())
        return 1;
    std::string url = std::string(web_host()) + "/gen_account_new.php";
    std::string body = register_body(user, password, email, referrer);
    // Both closures copy this pointer, so the reply outlives the call and passes from the worker
    // to the completion step. The url and body are copied too, because the caller's strings may be
    // gone by then.
    auto reply = std::make_shared<account_reply>();
    account_worker_post([=] { *reply = account_https_post(url, body, timeout, 1023); },
                        [=] {
                            // The message is set before done runs, so the callback can already
                            // read the reason.
                            int result = outcome(*reply);
                            if (done)
                                done(result);
                        });
    return 2;
}

int register_set_error(const char *text)
{
    n_strncpyz(register_msg, text ? text : "", sizeof register_msg);
    return 1;
}

const char *register_get_error()
{
    return register_msg;
}

const char *register_get_errorln(int width)
{
    static char out[512];
    unsigned short utf16[512], wrapped[512];
    out[0] = 0;
    if (!register_msg[0])
        return out;
    utf82unicode(utf16, register_msg, (int)strlen(register_msg), 511);
    unibuf2lines(utf16, width, wrapped, 512);
    // A 16-bit unit takes at most three bytes in UTF-8, so 511 units and the terminator fit.
    char utf8[3 * 511 + 1];
    utf162char(utf8, wrapped, 511);
    n_strncpyz(out, utf8, sizeof out);
    return out;
}
