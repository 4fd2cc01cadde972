/*
 * Turns the code of a failed transfer into a whole German sentence naming the host. Codes and
 * sentences sit in one constant table; curl_failure_text searches it from the top, and with_host
 * puts the host where the sentence marks its place. A code the table lacks still gives a sentence,
 * which shows the number instead of a reason. No state is kept between calls, and the result is a
 * string of its own that does not point into the table.
 */
#include "cloud/curl_error_text.h"

#include <string_view>

namespace cloud {
namespace {

// One row of the table. Several codes may share a sentence, as CURLE_PARTIAL_FILE and
// CURLE_RECV_ERROR do, so the message alone does not always tell which code libcurl ended with.
struct Reason {
    CURLcode code;
    const char* text;  // "{host}" stands for the host
};

// Must match the mark in the rows letter for letter: a row that spells it otherwise would reach
// the user with its mark still in it.
constexpr std::string_view kHost = "{host}";

// The codes a transfer over http or https can end with. The time-outs, the caps and the
// callback's refusals are worded by the transfer itself, which knows their values.
constexpr Reason kReasons[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "Die Antwort von {host} ist keine gültige HTTP-Antwort."},
    {CURLE_WEIRD_SERVER_REPLY, "Die Antwort von {host} ist keine gültige HTTP-Antwort."},
    {CURLE_HTTP2, "Fehler im HTTP/2-Protokoll mit {host}."},
    {CURLE_HTTP2_STREAM, "Fehler im HTTP/2-Protokoll mit {host}."},
    {CURLE_HTTP3, "Fehler im HTTP/3-Protokoll mit {host}."},
    {CURLE_QUIC_CONNECT_ERROR, "Keine Verbindung zu {host}: QUIC-Verbindung fehlgeschlagen."},
    {CURLE_FAILED_INIT, "Die Anfrage an {host} ließ sich nicht anlegen."},
    {CURLE_URL_MALFORMAT, "Ungültige Adresse der Anfrage an {host}."},
    {CURLE_NOT_BUILT_IN, "Die Anfrage an {host} braucht eine Fähigkeit, die dieser libcurl fehlt."},
    {CURLE_COULDNT_RESOLVE_PROXY, "Keine Verbindung zu {host}: Proxy-Rechner nicht gefunden."},
    {CURLE_COULDNT_RESOLVE_HOST, "Keine Verbindung zu {host}: Rechnername nicht gefunden."},
    {CURLE_COULDNT_CONNECT, "Keine Verbindung zu {host}: Verbindung abgelehnt oder Rechner nicht erreichbar."},
    {CURLE_PROXY, "Keine Verbindung zu {host}: der Proxy hat die Verbindung abgelehnt."},
    {CURLE_INTERFACE_FAILED, "Keine Verbindung zu {host}: Netzwerkschnittstelle nicht nutzbar."},
    {CURLE_NO_CONNECTION_AVAILABLE, "Keine Verbindung zu {host}: keine Verbindung verfügbar."},
    {CURLE_OPERATION_TIMEDOUT, "Zeitüberschreitung bei der Anfrage an {host}."},
    {CURLE_GOT_NOTHING, "Verbindung zu {host} unterbrochen: keine Antwort erhalten."},
    {CURLE_PARTIAL_FILE, "Verbindung zu {host} unterbrochen: Antwort unvollständig."},
    {CURLE_RECV_ERROR, "Verbindung zu {host} unterbrochen: Antwort unvollständig."},
    {CURLE_SEND_ERROR, "Verbindung zu {host} unterbrochen: Anfrage nicht vollständig gesendet."},
    {CURLE_SEND_FAIL_REWIND, "Verbindung zu {host} unterbrochen: Anfrage nicht vollständig gesendet."},
    {CURLE_UPLOAD_FAILED, "Verbindung zu {host} unterbrochen: Anfrage nicht vollständig gesendet."},
    {CURLE_READ_ERROR, "Die Anfrage an {host} ließ sich nicht senden."},
    {CURLE_WRITE_ERROR, "Die Antwort von {host} ließ sich nicht annehmen."},
    {CURLE_ABORTED_BY_CALLBACK, "Die Anfrage an {host} wurde abgebrochen."},
    {CURLE_OUT_OF_MEMORY, "Nicht genug Speicher für die Antwort von {host}."},
    {CURLE_FILESIZE_EXCEEDED, "Die Antwort von {host} ist zu groß und wurde abgebrochen."},
    {CURLE_BAD_CONTENT_ENCODING, "Die Antwort von {host} ist fehlerhaft komprimiert."},
    {CURLE_CHUNK_FAILED, "Die Antwort von {host} ist fehlerhaft in Stücke geteilt."},
    {CURLE_TOO_MANY_REDIRECTS, "Die Anfrage an {host} wurde zu oft umgeleitet."},
    {CURLE_RANGE_ERROR, "Die Antwort von {host} passt nicht zum angefragten Bereich."},
    {CURLE_HTTP_RETURNED_ERROR, "{host} hat die Anfrage mit einem Fehler beantwortet."},
    {CURLE_LOGIN_DENIED, "{host} hat die Anmeldung abgelehnt."},
    {CURLE_AUTH_ERROR, "{host} hat die Anmeldung abgelehnt."},
    {CURLE_REMOTE_ACCESS_DENIED, "{host} hat den Zugriff verweigert."},
    {CURLE_SSL_CONNECT_ERROR, "Keine sichere Verbindung zu {host}: TLS-Verbindungsaufbau fehlgeschlagen."},
    {CURLE_PEER_FAILED_VERIFICATION,
     "Keine sichere Verbindung zu {host}: das Zertifikat des Servers ist nicht vertrauenswürdig oder gilt für "
     "einen anderen Namen."},
    {CURLE_SSL_CACERT_BADFILE,
     "Keine sichere Verbindung zu {host}: die Stammzertifikate dieses Rechners sind nicht lesbar."},
    {CURLE_SSL_CRL_BADFILE, "Keine sichere Verbindung zu {host}: die Sperrliste der Zertifikate ist nicht lesbar."},
    {CURLE_SSL_ISSUER_ERROR,
     "Keine sichere Verbindung zu {host}: der Aussteller des Zertifikats ist nicht der erwartete."},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH,
     "Keine sichere Verbindung zu {host}: der Schlüssel des Servers ist nicht der erwartete."},
    {CURLE_SSL_INVALIDCERTSTATUS, "Keine sichere Verbindung zu {host}: das Zertifikat des Servers ist gesperrt."},
    {CURLE_SSL_CERTPROBLEM, "Keine sichere Verbindung zu {host}: das eigene Zertifikat ist fehlerhaft."},
    {CURLE_SSL_CLIENTCERT, "Keine sichere Verbindung zu {host}: der Server verlangt ein eigenes Zertifikat."},
    {CURLE_SSL_CIPHER, "Keine sichere Verbindung zu {host}: kein gemeinsames Verschlüsselungsverfahren."},
    {CURLE_USE_SSL_FAILED, "Keine sichere Verbindung zu {host}: TLS nicht verfügbar."},
    {CURLE_SSL_ENGINE_NOTFOUND, "Keine sichere Verbindung zu {host}: TLS-Bibliothek unvollständig."},
    {CURLE_SSL_ENGINE_SETFAILED, "Keine sichere Verbindung zu {host}: TLS-Bibliothek unvollständig."},
    {CURLE_SSL_ENGINE_INITFAILED, "Keine sichere Verbindung zu {host}: TLS-Bibliothek unvollständig."},
    {CURLE_SSL_SHUTDOWN_FAILED, "Verbindung zu {host} unterbrochen: TLS-Verbindung nicht sauber beendet."},
    {CURLE_BAD_FUNCTION_ARGUMENT, "Die Anfrage an {host} ließ sich nicht anlegen."},
    {CURLE_UNKNOWN_OPTION, "Die Anfrage an {host} ließ sich nicht anlegen."},
    {CURLE_SETOPT_OPTION_SYNTAX, "Die Anfrage an {host} ließ sich nicht anlegen."},
    {CURLE_RECURSIVE_API_CALL, "Die Anfrage an {host} ließ sich nicht anlegen."},
    {CURLE_UNRECOVERABLE_POLL, "Die Anfrage an {host} ist an einem Fehler des Systems gescheitert."},
};

// Replaces just the first mark, so a sentence may name the host once. The host goes in as plain
// text after the search, and nothing in it is read as a mark or a format sign.
std::string with_host(std::string_view pattern, const std::string& host) {
    std::string text;
    const auto at = pattern.find(kHost);
    if (at == std::string_view::npos) return std::string(pattern);
    // Empty when the sentence starts with the mark, as in "{host} hat den Zugriff verweigert."
    text.append(pattern.substr(0, at));
    text.append(host);
    // Skips the six characters of the mark. In "Fehler im HTTP/2-Protokoll mit {host}." it starts
    // at 31, so the tail from 37 is the full stop, and the host "example.org" gives "Fehler im
    // HTTP/2-Protokoll mit example.org."
    text.append(pattern.substr(at + kHost.size()));
    return text;
}

}  // namespace

// Call it only for a failed transfer: CURLE_OK has no row and would be worded as a failed request
// with the number 0.
std::string curl_failure_text(CURLcode code, const std::string& host) {
    // The first row with the code wins, so a second row for the same code would never be used.
    for (const auto& reason : kReasons) {
        if (reason.code == code) return with_host(reason.text, host);
    }
    // Takes the codes of other protocols and those a newer libcurl may add.
    // CURLE_FTP_ACCEPT_FAILED, which is 10, ends in "(libcurl-Fehler 10)."; the number is what is
    // left to look the failure up by.
    return "Anfrage an " + host + " fehlgeschlagen (libcurl-Fehler " + std::to_string(static_cast<int>(code)) + ").";
}

}  // namespace cloud
