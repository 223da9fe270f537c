#include "OVCurl.h"

#include <cstring>
#include <mutex>

#include "kv_compress.h"
#include "md5sum.h"
#include "save_file.h"
#include "string_util.h"
#include "util.h"

#define ERROR_TEXT_SIZE 257
// What a download may write unless its owner says otherwise.
static const long long DEFAULT_MAX_BYTES = 64LL << 20;

// libcurl's global set-up is not thread-safe, and report threads make their
// own objects while the main thread runs: it is done once, kept for the run.
static void global_init_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// Frees a handle of the library with its own function, and forgets it.
template <typename T, typename Free> static void free_handle(T *&handle, Free free_fn)
{
    if (handle) {
        free_fn(handle);
        handle = nullptr;
    }
}

size_t curl_write(char *data, size_t size, size_t nmemb, void *userp)
{
    OVCurl *c = (OVCurl *)userp;
    size_t len = size * nmemb;
    if (c->received < OVCURL_REPLY_SIZE) {
        size_t room = (size_t)(OVCURL_REPLY_SIZE - c->received);
        size_t n = len < room ? len : room;
        // A text copy: a NUL ends the chunk's text, the rest of its space
        // is filled with NUL and still counted.
        strncpy(c->reply + c->received, data, n);
        c->received += (int)n;
        c->reply[c->received] = 0;
    }
    return len; // a long reply is cut, not an error
}

size_t curl_fwrite(char *data, size_t size, size_t nmemb, void *userp)
{
    OVCurl *c = (OVCurl *)userp;
    size_t len = size * nmemb;
    if (c->file_failed)
        return 0;
    // A reply longer than the cap (also one that announced no length)
    // ends here: the library fails the transfer and the old file stays.
    if (c->max_bytes > 0 && c->written + (long long)len > c->max_bytes) {
        c->file_failed = true;
        c->oversize = true;
        return 0;
    }
    c->written += (long long)len;
    if (!c->file) {
        mkdir_ifneeded(c->path);
        c->file.reset(new SaveFile());
        if (!c->file->open(c->path, "wb")) {
            c->file_failed = true;
            return 0; // the library ends the transfer with its write error
        }
        if (strstr(c->url, ".zlib"))
            c->inflater.reset(new Inflater());
    }
    if (c->inflater) {
        if (c->inflater->feed(data, len, c->file->fp()) != 0) {
            c->file_failed = true;
            return 0;
        }
        return len;
    }
    return fwrite(data, 1, len, c->file->fp());
}

OVCurl::OVCurl()
    : complete_callback(nullptr), error_callback(nullptr), timeout_seconds(0), stall_seconds(20),
      low_speed_bytes(100), max_bytes(DEFAULT_MAX_BYTES), easy(nullptr), multi(nullptr),
      form(nullptr), headers(nullptr), file_failed(false), oversize(false), posts_form(false),
      written(0)
{
    global_init_once();
    error_text = new char[ERROR_TEXT_SIZE]();
    reset_state();
}

OVCurl::~OVCurl()
{
    release();
    if (form)
        curl_mime_free(form);
    delete[] error_text;
}

void OVCurl::reset_state()
{
    received = 0;
    error = 0;
    running = 0;
    reply[0] = 0;
    memset(url, 0, sizeof url);
    memset(path, 0, sizeof path);
    memset(tmp_path, 0, sizeof tmp_path);
    memset(checksum, 0, sizeof checksum);
    file.reset();
    inflater.reset();
    file_failed = false;
    oversize = false;
    posts_form = false;
    written = 0;
}

void OVCurl::Clear()
{
    reset_state();
    free_handle(form, curl_mime_free);
}

bool OVCurl::VerifyFileChecksum(const char *path, const char *checksum)
{
    if (!checksum || !*checksum || !strcmp(checksum, "0") || !strcmp(checksum, "1"))
        return false;
    char hex[33];
    return file_digest(path, hex) && strcmp(hex, checksum) == 0;
}

bool OVCurl::HasHost(const char *address)
{
    const char *sep = address ? strstr(address, "://") : nullptr;
    return sep && sep > address && sep[3] && sep[3] != '/';
}

bool OVCurl::ensure_easy()
{
    if (!easy)
        easy = curl_easy_init();
    return easy != nullptr;
}

curl_mimepart *OVCurl::add_part(const char *name)
{
    if (!ensure_easy())
        return nullptr;
    if (!form)
        form = curl_mime_init(easy);
    curl_mimepart *part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    return part;
}

void OVCurl::FormAdd(const char *name, const char *value)
{
    if (curl_mimepart *part = add_part(name))
        curl_mime_data(part, value, CURL_ZERO_TERMINATED);
}

void OVCurl::FormAddFile(const char *name, const char *file_path)
{
    if (curl_mimepart *part = add_part(name))
        curl_mime_filedata(part, file_path);
}

bool OVCurl::start(Kind kind, const char *address)
{
    if (!HasHost(address)) {
        // Not asked: no curl error per request, the owner's error handler
        // runs at once as for any other failure.
        release();
        error = CURLE_URL_MALFORMAT;
        if (error_callback)
            error_callback();
        return true;
    }
    if (!ensure_easy())
        return true; // nothing runs; the owner sees an idle object

    headers = curl_slist_append(headers, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    if (kind == DOWNLOAD) {
        char accept[512];
        snprintf(accept, sizeof accept, "Accept: text/plain;charset=ISO-8859-1 %s", address);
        headers = curl_slist_append(headers, accept);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_URL, address);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    if (kind == DOWNLOAD) {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curl_fwrite);
    } else {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curl_write);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // A posted form is never sent on to where a redirect points: a 307
    // would post the account's credentials to another host.
    posts_form = form != nullptr;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, posts_form ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    // Exactly the configured authority: without clearing the path the
    // library also trusts every certificate of the system's store.
    curl_easy_setopt(easy, CURLOPT_CAINFO, "cacert.pem");
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    // https only, also after a redirect, and the peer always verified: the
    // requests carry account data.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A peer that stops sending, or drips a byte now and then, must not
    // hold the transfer (and the queue behind it) for ever.
    if (stall_seconds > 0 && low_speed_bytes > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stall_seconds);
    }
    if (kind == DOWNLOAD && max_bytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)max_bytes);
    if (timeout_seconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeout_seconds);
    if (form)
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, form);

    multi = curl_multi_init();
    if (!multi) {
        release();
        if (kind == DOWNLOAD)
            fprintf(stderr, "curl_multi_init failed\n");
        return kind == POST;
    }
    curl_multi_add_handle(multi, easy);
    curl_multi_perform(multi, &running);
    CurlMultiInfoRead();
    if (running == 0 && multi)
        release();
    return true;
}

bool OVCurl::download(const char *address, const char *target, const char *sum)
{
    n_strncpyz(url, address, sizeof url);
    n_strncpyz(path, target, sizeof path);
    snprintf(tmp_path, sizeof tmp_path, "%s.tmp", path);
    n_strncpyz(checksum, sum ? sum : "", sizeof checksum);
    return start(DOWNLOAD, url);
}

bool OVCurl::GetUrl(const char *address, const char *target, const char *sum)
{
    Clear();
    return download(address, target, sum);
}

bool OVCurl::GetUrlPost(const char *address, const char *target, const char *sum)
{
    reset_state();
    return download(address, target, sum);
}

// The URL field names every kind of request in the messages.
bool OVCurl::GetUrlBuf(const char *address)
{
    Clear();
    n_strncpyz(url, address, sizeof url);
    return start(BUFFER, address);
}

bool OVCurl::PostUrl(const char *address, const char *data)
{
    Clear();
    n_strncpyz(url, address, sizeof url);
    FormAdd("data", data);
    return start(POST, address);
}

bool OVCurl::PostUrlFinal(const char *address)
{
    n_strncpyz(url, address, sizeof url);
    return start(POST, address);
}

void OVCurl::release()
{
    if (multi) {
        if (easy)
            curl_multi_remove_handle(multi, easy);
        curl_multi_cleanup(multi);
        multi = nullptr;
    }
    free_handle(easy, curl_easy_cleanup);
    free_handle(form, curl_mime_free);
    free_handle(headers, curl_slist_free_all);
    running = 0;
}

void OVCurl::Update()
{
    if (running > 0 && multi) {
        int numfds = 0;
        if (curl_multi_wait(multi, nullptr, 0, 0, &numfds) != CURLM_OK) {
            // The wait failed: the transfer is given up and its owner told,
            // or an owner waiting for the end would wait for ever.
            finish(CURLE_RECV_ERROR);
        } else {
            curl_multi_perform(multi, &running);
            CurlMultiInfoRead();
            if (running == 0 && multi)
                release();
        }
    }
    if (error_text[0]) {
        fprintf(stderr, "curl: %s\n", error_text);
        memset(error_text, 0, ERROR_TEXT_SIZE);
    }
}

void OVCurl::Wait(int ms)
{
    if (running > 0 && multi)
        curl_multi_poll(multi, nullptr, 0, ms, nullptr);
}

void OVCurl::CurlMultiInfoRead()
{
    if (!multi)
        return;
    CURLMsg *msg;
    int left;
    while ((msg = curl_multi_info_read(multi, &left))) {
        if (msg->msg == CURLMSG_DONE) {
            finish(msg->data.result);
            return; // one transfer per object; it has been released
        }
    }
}

void OVCurl::finish(CURLcode result)
{
    error = (int)result;
    long status = 0;
    if (easy)
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (oversize) {
        error = CURLE_FILESIZE_EXCEEDED;
    } else if (error == 0 && (status < 200 || status > 299)) {
        // A redirect not followed (or any other reply that is not the page)
        // is no content: the target keeps what it holds.
        error = CURLE_HTTP_RETURNED_ERROR;
        snprintf(error_text, ERROR_TEXT_SIZE, "the server answered with status %ld", status);
    }
    std::unique_ptr<SaveFile> out = std::move(file);
    std::unique_ptr<Inflater> inf = std::move(inflater);
    if (error == 0 && inf && !inf->finished()) {
        // A stream cut short is a failed download: the old target stays.
        fprintf(stderr, "zpipe: %s", zpipe_message(inf->result() ? inf->result() : -3));
        error = CURLE_BAD_CONTENT_ENCODING;
    } else if (error == CURLE_WRITE_ERROR && inf && inf->result()) {
        fprintf(stderr, "zpipe: %s", zpipe_message(inf->result()));
    }
    if (out) {
        if (error == 0) {
            if (!out->commit())
                error = CURLE_WRITE_ERROR;
        } else {
            out->abandon(); // no partial file; the target keeps its contents
        }
    }
    release();
    if (error != 0) {
        if (error_text[0]) {
            fprintf(stderr, "curl: %s\n", error_text);
            memset(error_text, 0, ERROR_TEXT_SIZE);
        }
        fprintf(stderr, "curl error %i url %s\n", error, url);
        if (error_callback)
            error_callback();
    } else if (complete_callback) {
        complete_callback();
    }
}
