// The non-blocking HTTP client: one transfer at a time over libcurl's multi
// interface. The owner starts a transfer, then calls Update (every frame,
// or in a worker thread's loop) until IsRunning turns false; the object
// then calls the completion handler (result 0) or the error handler.
//
// Every transfer is HTTPS with the peer's certificate checked against
// "cacert.pem" in the working folder and nothing else (not the system's
// store). A transfer that posts a form follows no redirect (the form may
// hold the account's credentials); others follow https redirects only. A
// final reply other than 2xx fails the transfer. An address with no host
// (a service whose host setting is empty) is not asked: the error handler
// runs at once and nothing is logged, the caller says which setting it is.
#pragma once

#include <cstdio>
#include <memory>

#include <curl/curl.h>

#include "noncopyable.h"

class SaveFile;
class Inflater;

#define OVCURL_REPLY_SIZE 16384

class OVCurl : private NonCopyable
{
  public:
    OVCurl();
    ~OVCurl();

    // Forgets the reply, the error, the paths and the form being built.
    void Clear();
    // True when the file exists and its MD5 digest (32 lower-case hex
    // digits) equals checksum exactly; false for "0", "1" and "".
    static bool VerifyFileChecksum(const char *path, const char *checksum);
    // Downloads url into path (through "<path>.tmp", renamed over path on
    // success). A URL holding ".zlib" is inflated on the way. False only
    // when the transfer cannot be set up.
    bool GetUrl(const char *url, const char *path, const char *checksum);
    // The same download, posting the form built since Clear (the gateway's
    // credentials travel that way, never in the URL).
    bool GetUrlPost(const char *url, const char *path, const char *checksum);
    // A request whose reply goes to the reply buffer.
    bool GetUrlBuf(const char *url);
    // A one-part form post (part "data"); the reply goes to the buffer.
    bool PostUrl(const char *url, const char *data);
    void FormAdd(const char *name, const char *value);
    void FormAddFile(const char *name, const char *path);
    // Posts the form built since Clear.
    bool PostUrlFinal(const char *url);

    // Advances the transfer without blocking; nothing when idle.
    void Update();
    // Worker threads only: sleeps until the transfer's sockets have news or
    // ms milliseconds passed, so a waiting thread does not spin.
    void Wait(int ms);
    bool IsRunning() const { return running > 0; }
    const char *GetReceivedData() const { return reply; }
    const char *GetErrorStr() const { return curl_easy_strerror((CURLcode)error); }
    int GetError() const { return error; }
    // The completion step: reports the finished transfer to a handler.
    void CurlMultiInfoRead();

    // Called when a transfer ends with result 0 / another result; null =
    // none. They run on the thread that started the transfer or called
    // Update, after the transfer was released, so a handler may start the
    // next one.
    void (*complete_callback)();
    void (*error_callback)();

    // An overall limit of one transfer in seconds (0 = none), and the time
    // a transfer may move less than low_speed_bytes a second before it
    // fails (0 = no floor).
    long timeout_seconds;
    long stall_seconds;
    long low_speed_bytes;
    // The most bytes a download may write to its file (0 = no cap); a
    // larger reply (announced or received) fails with
    // CURLE_FILESIZE_EXCEEDED and the old file stays.
    long long max_bytes;
    // Whether the last transfer failed on max_bytes.
    bool TooLarge() const { return error == CURLE_FILESIZE_EXCEEDED; }
    // Whether an address names a host to ask ("scheme://host...").
    static bool HasHost(const char *address);

    int received;
    int error;
    int running;
    char url[256];
    char path[256];
    char tmp_path[sizeof path + 4]; // path and ".tmp", never cut
    char checksum[256];

  private:
    friend size_t curl_write(char *, size_t, size_t, void *);
    friend size_t curl_fwrite(char *, size_t, size_t, void *);
    enum Kind { DOWNLOAD, BUFFER, POST };
    void reset_state();
    bool ensure_easy();
    // A new part of the form, named; null when there is no handle.
    curl_mimepart *add_part(const char *name);
    bool start(Kind kind, const char *address);
    // A download of address into target, with the form when one was built.
    bool download(const char *address, const char *target, const char *sum);
    void release();
    void finish(CURLcode result);

    CURL *easy;
    CURLM *multi;
    curl_mime *form;
    curl_slist *headers;
    char reply[OVCURL_REPLY_SIZE + 1];
    char *error_text;
    std::unique_ptr<SaveFile> file;
    std::unique_ptr<Inflater> inflater;
    bool file_failed;
    bool oversize;
    bool posts_form;
    long long written;
};
