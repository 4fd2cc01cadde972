// A failed transfer is told in German, whatever libcurl's code: libcurl's English texts
// never reach the user.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "cloud/cloud_error.h"
#include "cloud/curl_error_text.h"
#include "cloud/http_transfer.h"

namespace {

// Checks the German texts for failed transfers at two levels. First curl_failure_text is called
// directly, across the range of libcurl's codes and then for exact wordings. Then cloud::perform
// talks to a small local server whose replies are not valid HTTP, which shows that the same
// wording arrives in the thrown ServiceError. The texts quote the host together with its port, as
// this constant has it.
const std::string kHost = "dienst.example:443";

TEST(CurlErrorText, EveryCodeNamesTheHostWithoutLibcurlsEnglish) {
    // Starts at 1 because 0 is CURLE_OK, which is no failure. CURL_LAST comes from the libcurl
    // header, so codes added by a newer header are covered without a change here.
    for (int number = 1; number < CURL_LAST; ++number) {
        const auto code = static_cast<CURLcode>(number);
        const std::string text = cloud::curl_failure_text(code, kHost);
        EXPECT_NE(text.find(kHost), std::string::npos) << number << ": " << text;
        EXPECT_EQ(text.find(curl_easy_strerror(code)), std::string::npos) << number << ": " << text;
        // A leftover "{host}" would show the user a placeholder instead of the name.
        EXPECT_EQ(text.find("{host}"), std::string::npos) << number << ": " << text;
    }
}

TEST(CurlErrorText, CodesATransferMeets) {
    struct Row {
        CURLcode code;
        const char* text;
    };
    const Row rows[] = {
        {CURLE_UNSUPPORTED_PROTOCOL, "Die Antwort von dienst.example:443 ist keine gültige HTTP-Antwort."},
        {CURLE_WEIRD_SERVER_REPLY, "Die Antwort von dienst.example:443 ist keine gültige HTTP-Antwort."},
        {CURLE_COULDNT_RESOLVE_HOST, "Keine Verbindung zu dienst.example:443: Rechnername nicht gefunden."},
        {CURLE_GOT_NOTHING, "Verbindung zu dienst.example:443 unterbrochen: keine Antwort erhalten."},
        {CURLE_PEER_FAILED_VERIFICATION,
         "Keine sichere Verbindung zu dienst.example:443: das Zertifikat des Servers ist nicht vertrauenswürdig oder "
         "gilt für einen anderen Namen."},
        {CURLE_BAD_CONTENT_ENCODING, "Die Antwort von dienst.example:443 ist fehlerhaft komprimiert."},
    };
    for (const auto& row : rows) EXPECT_EQ(cloud::curl_failure_text(row.code, kHost), row.text) << row.code;
    // A code that a later libcurl may add still gets a German line.
    const int later = CURL_LAST + 7;
    // The number lies past the codes the header knows, so the fallback must put it into the text
    // itself.
    EXPECT_EQ(cloud::curl_failure_text(static_cast<CURLcode>(later), kHost),
              "Anfrage an dienst.example:443 fehlgeschlagen (libcurl-Fehler " + std::to_string(later) + ").");
}

// A loopback listener that answers one connection with `reply` and closes it.
class RawReplyServer {
public:
    // Listening starts before the constructor returns, so a client may connect at once: its
    // connection waits in the backlog until the thread accepts it.
    explicit RawReplyServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the address is still 0 at bind, which lets the system pick a free one;
        // getsockname then writes the chosen port back into the same struct. That is why port_ is
        // read only afterwards.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
        }
        port_ = ntohs(address.sin_port);
        // The thread serves a single connection and then ends. MSG_NOSIGNAL turns a send to a
        // client that has already gone into an error instead of a SIGPIPE, which would end the
        // whole test program.
        thread_ = std::thread([this] {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            char request[4096];
            (void)::recv(connection, request, sizeof request, 0);
            (void)::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(connection);
        });
    }
    // Joins before closing, because the thread still uses the listener. The join waits for accept
    // to return, so a client has to connect once before the server is destroyed.
    ~RawReplyServer() {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(CurlErrorText, ReplyThatIsNoHttpIsToldInGerman) {
    // One reply has no status line at all, the other a status code of four digits. Each gets a
    // server of its own, since a server answers only once.
    for (const char* reply : {"Hallo ohne Kopf\r\n", "HTTP/1.1 1234 Seltsam\r\nContent-Length: 0\r\n\r\n"}) {
        RawReplyServer server(reply);
        cloud::HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/v1/x";
        request.timeout_seconds = 10;
        try {
            const auto response = cloud::perform(request);
            ADD_FAILURE() << reply << ": status " << response.status;
        } catch (const cloud::ServiceError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Die Antwort von 127.0.0.1:" + std::to_string(server.port()) + " ist keine gültige HTTP-Antwort.")
                << reply;
        }
    }
}

}  // namespace
