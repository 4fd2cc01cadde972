/*
 * Turns the body of a refused request into an exception with a German message. throw_refusal first
 * asks known_refusal for a specific line; failing that, a 4xx reply with a code has it quoted in a
 * general line, and the rest stays a plain HttpError. Both paths read the body through
 * error_object and code_of, which treat an unreadable body as one without a code.
 */
#include "cloud/service_refusal.h"

#include <algorithm>
#include <utility>

#include "cloud/quoted_text.h"
#include "cloud/reply_json.h"

namespace cloud {
namespace {

// Capitals, digits and underscores only, which tells a code such as USER_DISABLED from a sentence.
bool is_code(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Numbers and booleans come back as their JSON text, 403 as "403"; null, arrays and objects count
// as absent.
std::optional<std::string> text_of(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null() || it->is_structured()) return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The first entry with a code-shaped "reason" wins; entries of another form are passed over, not
// treated as errors.
std::optional<std::string> detail_reason(const json& error) {
    const auto details = error.find("details");
    if (details == error.end() || !details->is_array()) return std::nullopt;
    for (const json& detail : *details) {
        if (!detail.is_object()) continue;
        if (auto reason = text_of(detail, "reason"); reason && is_code(*reason)) return reason;
    }
    return std::nullopt;
}

// Who refused, as the lines name it.
const char* service_name(RefusingService service) {
    switch (service) {
        case RefusingService::sign_in:
        case RefusingService::renewal: return "Anmeldedienst";
        case RefusingService::documents: return "Dokumentenspeicher";
        case RefusingService::storage: return "Fotospeicher";
    }
    return "Dienst";
}

// One code, compared exactly, with its finished message line. The line is used as it stands,
// without the service name in front.
struct Row {
    const char* code;
    const char* line;
    const char* setting;  // to check, or ""
};

// Codes of the authentication service: its sign-in and its renewal.
constexpr Row kSignInRows[] = {
    {"INVALID_LOGIN_CREDENTIALS", "Benutzername oder Passwort falsch.", ""},
    // Older projects tell an unknown account and a wrong password apart.
    {"EMAIL_NOT_FOUND", "Benutzername oder Passwort falsch.", ""},
    {"INVALID_PASSWORD", "Benutzername oder Passwort falsch.", ""},
    {"USER_DISABLED", "Account deaktiviert.", ""},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "Zu viele Versuche — bitte kurz warten.", ""},
    {"PASSWORD_LOGIN_DISABLED",
     "Die Anmeldung mit Passwort ist in den Einstellungen des Cloud-Projekts abgeschaltet – ein Administrator "
     "muss sie in der Firebase-Konsole (Authentication, Anbieter „E-Mail/Passwort“) wieder einschalten.",
     ""},
    {"OPERATION_NOT_ALLOWED",
     "Die Anmeldung mit Passwort ist für dieses Cloud-Projekt abgeschaltet – in der Firebase-Konsole den "
     "Anbieter „E-Mail/Passwort“ einschalten.",
     ""},
    {"PROJECT_NOT_FOUND",
     "Die Anmeldung ist für dieses Cloud-Projekt nicht eingerichtet – Einstellung api_key prüfen oder in der "
     "Firebase-Konsole die Authentifizierung einrichten.",
     "api_key"},
    {"CONFIGURATION_NOT_FOUND",
     "Die Anmeldung ist für dieses Cloud-Projekt nicht eingerichtet – Einstellung api_key prüfen oder in der "
     "Firebase-Konsole die Authentifizierung einrichten.",
     "api_key"},
};

constexpr const char* kApiKeyLine = "Der API-Schlüssel wird nicht angenommen – Einstellung api_key prüfen.";

// The message is looked at as well, because code_of may have settled on a more general code from
// the details or the status.
bool names_invalid_api_key(const std::optional<std::string>& code, const json& error) {
    if (code == "API_KEY_INVALID") return true;
    const auto message = text_of(error, "message");
    return message && message->starts_with("API key not valid");
}

// The body's member "error" when it is an object.
std::optional<json> error_object(std::string_view body) {
    // An error body is small and flat; a deep one is no error body.
    if (nests_deeper_than(body, kMaxReplyDepth)) return std::nullopt;
    // With exceptions switched off, invalid JSON yields a discarded value, which is not an object
    // and so ends in "no error" below.
    json parsed = json::parse(body, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    const auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_object()) return std::nullopt;
    // `parsed` ends with this function, so the member is moved out instead of copied.
    return std::move(*error);
}

// Tries the most specific source first: the message up to " : ", then a reason in the details,
// then the status. "WEAK_CODE : some text" gives WEAK_CODE; a message that is a sentence, beside
// the status PERMISSION_DENIED, gives PERMISSION_DENIED. With none of them code-shaped, the
// message itself is returned, so the result can be free text or empty.
std::optional<std::string> code_of(const json& error) {
    const auto message = text_of(error, "message");
    if (message) {
        const std::string_view head = std::string_view(*message).substr(0, message->find(" : "));
        if (is_code(head)) return std::string(head);
    }
    if (auto reason = detail_reason(error)) return reason;
    if (auto status = text_of(error, "status"); status && is_code(*status)) return status;
    return message;
}

}  // namespace

std::optional<std::string> refusal_code(std::string_view body) {
    const auto error = error_object(body);
    if (!error) return std::nullopt;
    return code_of(*error);
}

// Returns nothing when there is no specific line for the refusal; the caller then chooses the
// wording. The order matters: a rejected API key is recognised for every service before the rules
// of the single services apply.
std::optional<ServiceRefusal> known_refusal(RefusingService service, long status, const std::string& body) {
    const auto error = error_object(body);
    const auto code = error ? code_of(*error) : std::nullopt;
    const bool auth = service == RefusingService::sign_in || service == RefusingService::renewal;
    const std::string prefix = std::string(service_name(service)) + ": ";

    if (code && names_invalid_api_key(code, *error)) return ServiceRefusal(status, body, kApiKeyLine, "api_key");
    if (auth) {
        // The sign-in service is judged by its code alone; a bare 403 without one gets no line
        // here.
        if (!code) return std::nullopt;
        for (const Row& row : kSignInRows) {
            if (*code == row.code) return ServiceRefusal(status, body, row.line, row.setting);
        }
        // The key is not allowed to call the service (restricted to other services or callers).
        if (*code == "PERMISSION_DENIED") return ServiceRefusal(status, body, kApiKeyLine, "api_key");
        return std::nullopt;
    }
    // Here the status 403 is enough by itself, even when the body is empty or not JSON.
    if (status == 403 || code == "PERMISSION_DENIED") {
        const char* what = service == RefusingService::documents ? "die Projekte" : "die Fotos";
        return ServiceRefusal(status, body,
                              prefix + "Zugriff verweigert – dieses Konto darf " + what +
                                  " nicht lesen; die Sicherheitsregeln des Cloud-Projekts prüfen.");
    }
    if (code == "UNAUTHENTICATED") {
        return ServiceRefusal(status, body, prefix + "Anmeldung nicht anerkannt – bitte ab- und wieder anmelden.");
    }
    // Other statuses and codes, a 404 for instance, are left to throw_refusal.
    return std::nullopt;
}

// Always throws. `body` is only read by known_refusal and refusal_code, so it is still whole when
// it is moved into the exception at the end.
void throw_refusal(RefusingService service, long status, std::string body, std::string retry_after) {
    // Comes before the status range is looked at, so a known code gets its own line even under a
    // 5xx status.
    if (auto known = known_refusal(service, status, body)) throw std::move(*known);
    // A failure of the service itself (5xx) is no refusal: its status says it in German.
    const auto code = status >= 400 && status <= 499 ? refusal_code(body) : std::nullopt;
    // Taken by a 5xx without a known line and by a 4xx without a readable code. This exception
    // also carries `retry_after`, which the refusals thrown here do not.
    if (!code) throw HttpError(status, std::move(body), std::move(retry_after));
    const char* lead = "Der Fotospeicher lehnt die Anfrage ab";
    switch (service) {
        case RefusingService::sign_in: lead = "Der Anmeldedienst lehnt die Anmeldung ab"; break;
        case RefusingService::renewal: lead = "Der Anmeldedienst lehnt die Verlängerung der Anmeldung ab"; break;
        case RefusingService::documents: lead = "Der Dokumentenspeicher lehnt die Anfrage ab"; break;
        case RefusingService::storage: break;
    }
    // The code may be free text from the service, so it is quoted and bounded: at most 100 code
    // points by default, control characters as "?".
    throw ServiceRefusal(status, std::move(body), std::string(lead) + ": " + quoted_text(*code) + ".");
}

}  // namespace cloud
