// The services' refusals in German, one row per code, each driven through the devserver:
// its own refusals where it has them (a wrong key, an unknown project), an injected
// status and body, as the real services send them, otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/service_refusal.h"
#include "cloud/session.h"
#include "cloud/sign_in.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace refusals_test {

using cloud::json;
using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-nord";
// The address that sign-in forms from the name "Team Nord" used below: lower case, with an
// underscore for the blank.
constexpr const char* kEmail = "team_nord@vermessung.example";
constexpr const char* kPassword = "geheim";

// Which exception the row expects: ServiceRefusal, a plain HttpError or SessionExpired. Each
// handler in the test checks that it is the one the row names.
enum class Kind { Refusal, Http, SessionExpired };

// A row picks its refusal in one of two ways: `wrong` names a setting to spoil and status is 0, or
// `wrong` is empty and status and body are injected as a fault.
struct RefusalCase {
    const char* label;
    const char* service;  // "sign-in", "renewal", "documents", "storage"
    const char* wrong;    // the devserver's own refusal: "api_key" or "project_id"; "" injects
    // 0 for the devserver's own refusals; it switches off both the fault and the check of the
    // reported status.
    int status;
    const char* body;
    Kind kind;
    const char* line;     // the failure's message
    const char* setting;  // the setting it names, "" for none
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. The label then stands for the row in failure messages.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

// Shared by sign-in and renewal: both must give the same line for a key that is not accepted,
// whichever form the refusal takes.
constexpr const char* kApiKeyLine = "Der API-Schlüssel wird nicht angenommen – Einstellung api_key prüfen.";
constexpr const char* kNotSetUp =
    "Die Anmeldung ist für dieses Cloud-Projekt nicht eingerichtet – Einstellung api_key prüfen oder in der "
    "Firebase-Konsole die Authentifizierung einrichten.";

// The expected lines fix how a code is chosen. "WEAK_PASSWORD : Password should be..." is quoted
// as WEAK_PASSWORD, the part before " : ", while a plain sentence is quoted whole. A status such
// as FAILED_PRECONDITION goes before the message, and a reason in the details before both.
// Storage's 403 without any readable code still gets the permission line, and a 503 stays an HTTP
// failure.
const RefusalCase kCases[] = {
    {"sign-in wrong api key", "sign-in", "api_key", 0, "", Kind::Refusal, kApiKeyLine, "api_key"},
    {"sign-in project not found", "sign-in", "", 400, R"({"error": {"code": 400, "message": "PROJECT_NOT_FOUND"}})",
     Kind::Refusal, kNotSetUp, "api_key"},
    {"sign-in configuration not found", "sign-in", "", 400,
     R"({"error": {"code": 400, "message": "CONFIGURATION_NOT_FOUND"}})", Kind::Refusal, kNotSetUp, "api_key"},
    {"sign-in operation not allowed", "sign-in", "", 400,
     R"({"error": {"code": 400, "message": "OPERATION_NOT_ALLOWED"}})", Kind::Refusal,
     "Die Anmeldung mit Passwort ist für dieses Cloud-Projekt abgeschaltet – in der Firebase-Konsole den Anbieter "
     "„E-Mail/Passwort“ einschalten.",
     ""},
    {"sign-in password sign-in disabled", "sign-in", "", 400,
     R"({"error": {"code": 400, "message": "PASSWORD_LOGIN_DISABLED"}})", Kind::Refusal,
     "Die Anmeldung mit Passwort ist in den Einstellungen des Cloud-Projekts abgeschaltet – ein Administrator muss "
     "sie in der Firebase-Konsole (Authentication, Anbieter „E-Mail/Passwort“) wieder einschalten.",
     ""},
    // The password was right, but the account has a second factor: the reply carries a
    // pending credential instead of an ID token.
    {"sign-in second factor", "sign-in", "", 200,
     R"({"localId": "uid-nord", "email": "team_nord@vermessung.example", "mfaPendingCredential": "AAAA",
        "mfaInfo": [{"mfaEnrollmentId": "e1", "phoneInfo": "+49*******12"}]})",
     Kind::Refusal, cloud::kSecondFactorText, ""},
    {"sign-in too many attempts with explanation", "sign-in", "", 400,
     R"({"error": {"code": 400, "message": "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to many failed login attempts."}})",
     Kind::Refusal, "Zu viele Versuche — bitte kurz warten.", ""},
    {"sign-in email not found", "sign-in", "", 400, R"({"error": {"code": 400, "message": "EMAIL_NOT_FOUND"}})",
     Kind::Refusal, "Benutzername oder Passwort falsch.", ""},
    {"sign-in key not allowed", "sign-in", "", 403,
     R"({"error": {"code": 403, "message": "Requests to this API are blocked.", "status": "PERMISSION_DENIED"}})",
     Kind::Refusal, kApiKeyLine, "api_key"},
    {"sign-in unknown code", "sign-in", "", 400,
     R"({"error": {"code": 400, "message": "WEAK_PASSWORD : Password should be at least 6 characters"}})",
     Kind::Refusal, "Der Anmeldedienst lehnt die Anmeldung ab: „WEAK_PASSWORD“.", ""},
    {"sign-in English message only", "sign-in", "", 400,
     R"({"error": {"code": 400, "message": "Something went wrong."}})", Kind::Refusal,
     "Der Anmeldedienst lehnt die Anmeldung ab: „Something went wrong.“.", ""},

    {"renewal wrong api key", "renewal", "api_key", 0, "", Kind::Refusal, kApiKeyLine, "api_key"},
    {"renewal key invalid by reason", "renewal", "", 400,
     R"({"error": {"code": 400, "message": "API key expired.", "status": "INVALID_ARGUMENT", "details": [{"@type": "type.googleapis.com/google.rpc.ErrorInfo", "reason": "API_KEY_INVALID"}]}})",
     Kind::Refusal, kApiKeyLine, "api_key"},
    {"renewal too many attempts", "renewal", "", 400,
     R"({"error": {"code": 400, "message": "TOO_MANY_ATTEMPTS_TRY_LATER"}})", Kind::Refusal,
     "Zu viele Versuche — bitte kurz warten.", ""},
    {"renewal refresh token no good", "renewal", "", 400,
     R"({"error": {"code": 400, "message": "TOKEN_EXPIRED", "status": "INVALID_ARGUMENT"}})", Kind::SessionExpired,
     "Sitzung abgelaufen – bitte neu anmelden.", ""},
    {"renewal unknown code", "renewal", "", 404, R"({"error": {"code": 404, "message": "NOT_FOUND"}})", Kind::Refusal,
     "Der Anmeldedienst lehnt die Verlängerung der Anmeldung ab: „NOT_FOUND“.", ""},

    {"documents unknown project", "documents", "project_id", 0, "", Kind::Refusal,
     "Dokumentenspeicher: Projekt-ID „demo-projekt“ nicht gefunden – Einstellung project_id prüfen.", "project_id"},
    {"documents permission denied", "documents", "", 403,
     R"({"error": {"code": 403, "message": "Missing or insufficient permissions.", "status": "PERMISSION_DENIED"}})",
     Kind::Refusal,
     "Dokumentenspeicher: Zugriff verweigert – dieses Konto darf die Projekte nicht lesen; die Sicherheitsregeln "
     "des Cloud-Projekts prüfen.",
     ""},
    {"documents unauthenticated", "documents", "", 401,
     R"({"error": {"code": 401, "message": "Request had invalid authentication credentials.", "status": "UNAUTHENTICATED"}})",
     Kind::Refusal, "Dokumentenspeicher: Anmeldung nicht anerkannt – bitte ab- und wieder anmelden.", ""},
    {"documents unknown code", "documents", "", 400,
     R"({"error": {"code": 400, "message": "The query requires an index.", "status": "FAILED_PRECONDITION"}})",
     Kind::Refusal, "Der Dokumentenspeicher lehnt die Anfrage ab: „FAILED_PRECONDITION“.", ""},
    {"documents unavailable is no refusal", "documents", "", 503,
     R"({"error": {"code": 503, "message": "The service is currently unavailable.", "status": "UNAVAILABLE"}})",
     Kind::Http, "HTTP-Fehler 503: Dienst nicht verfügbar", ""},

    {"storage permission denied", "storage", "", 403, R"({"error": {"code": 403, "message": "Permission denied."}})",
     Kind::Refusal,
     "Fotospeicher: Zugriff verweigert – dieses Konto darf die Fotos nicht lesen; die Sicherheitsregeln des "
     "Cloud-Projekts prüfen.",
     ""},
    {"storage unknown code", "storage", "", 429,
     R"({"error": {"code": 429, "message": "Quota exceeded.", "status": "RESOURCE_EXHAUSTED"}})", Kind::Refusal,
     "Der Fotospeicher lehnt die Anfrage ab: „RESOURCE_EXHAUSTED“.", ""},
    {"storage without a code", "storage", "", 403, "<html>Forbidden</html>", Kind::Refusal,
     "Fotospeicher: Zugriff verweigert – dieses Konto darf die Fotos nicht lesen; die Sicherheitsregeln des "
     "Cloud-Projekts prüfen.",
     ""},
};

// All rows share one devserver, started once for the suite. Only the faults are cleared between
// rows, so a row must not depend on what another one left on the server.
class Refusals : public testing::TestWithParam<RefusalCase> {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account(kEmail, kPassword, kUid);
        // The outer braces list the array's elements, the next pair makes an object and the
        // innermost its member, which gives [{"name": "Halle 3"}].
        server->set_projects(kUid, json::array({{{"name", "Halle 3"}}}));
    }
    static void TearDownTestSuite() { server.reset(); }
    // A fault left over from one row would otherwise answer the requests of the next, the
    // preparing sign-in included.
    void SetUp() override { server->clear_faults(); }

    static std::unique_ptr<DevServerProcess> server;
};
// Null until SetUpTestSuite has run and again after TearDownTestSuite.
std::unique_ptr<DevServerProcess> Refusals::server;

// Each row signs in with good settings, then spoils one setting or injects a fault, makes the one
// call its service stands for and compares the exception's type, text, setting and status with the
// row.
TEST_P(Refusals, SayInGermanWhatToDo) {
    const RefusalCase& c = GetParam();
    const std::string service = c.service;
    // Kept apart from the copy that may be spoiled, because the preparing sign-in has to succeed
    // in every row.
    const cloud::CloudSettings good = server->settings();
    cloud::CloudSettings s = good;
    if (std::string(c.wrong) == "api_key") s.API_KEY = "AIzaFalscherSchluessel";
    // One letter off the devserver's own "demo-project"; the expected line quotes the wrong ID
    // back.
    if (std::string(c.wrong) == "project_id") s.PROJECT_ID = "demo-projekt";
    // Must come before the fault is added: a fault on "/v1/accounts" would refuse this sign-in
    // too. Renewal needs its refresh token, documents and storage its ID token.
    const cloud::SignIn signed_in = cloud::login_firebase(good, "Team Nord", kPassword);

    // The beginning of the path that the service's request goes to. Storage is the last branch
    // here and in the calls below, so a mistyped service name in a row would be run as storage.
    const char* path = service == "sign-in"     ? "/v1/accounts"
                       : service == "renewal"   ? "/v1/token"
                       : service == "documents" ? "/v1/projects/"
                                                : "/v0/b/";
    // The test is on the status and not on an error code: the second-factor row injects a 200, a
    // reply that succeeds and yet is to be refused.
    if (c.status != 0) server->add_fault({{"path", path}, {"status", c.status}, {"body", c.body}});
    try {
        if (service == "sign-in") {
            cloud::login_firebase(s, "Team Nord", kPassword);
        } else if (service == "renewal") {
            cloud::renew_id_token(s, signed_in.refresh_token);
        } else if (service == "documents") {
            // The session uses the spoiled settings with the token of the good sign-in, so the
            // documents request itself meets the unknown project.
            auto session = testing_support::fixed_token_session(s, kUid, signed_in.token);
            cloud::load_projects(session);
        } else {
            auto session = testing_support::fixed_token_session(s, kUid, signed_in.token);
            cloud::list_scan_photos(session, "Halle 3", cloud::PhotoListingUse::strip, 10);
        }
        // Records the failure and returns from the test. An exception of a type not listed below
        // is reported by GoogleTest itself.
        FAIL() << "not refused";
    } catch (const cloud::SessionExpired& e) {
        EXPECT_EQ(c.kind, Kind::SessionExpired);
        EXPECT_STREQ(e.what(), c.line);
    } catch (const cloud::ServiceRefusal& e) {
        // This handler has to stand before the one for HttpError, which would take a refusal as
        // well and skip the check of the setting.
        EXPECT_EQ(c.kind, Kind::Refusal);
        EXPECT_STREQ(e.what(), c.line);
        // An empty setting in the row is checked too: the refusal must then name none.
        EXPECT_EQ(e.setting(), c.setting);
        // The rows with a wrong setting leave the status to the devserver, so there is nothing to
        // compare it with.
        if (c.status != 0) {
            EXPECT_EQ(e.status(), c.status);
        }
    } catch (const cloud::HttpError& e) {
        // Reached by failures that are no refusal, as the 503 row, where trying again later may
        // help and no setting is to blame.
        EXPECT_EQ(c.kind, Kind::Http);
        EXPECT_STREQ(e.what(), c.line);
        EXPECT_EQ(e.status(), c.status);
    }
}

// No name generator is given, so the tests are numbered in the order of the table; the label
// appears through PrintTo.
INSTANTIATE_TEST_SUITE_P(Table, Refusals, testing::ValuesIn(kCases));

// The code a refusal's body names, read by the shape alone; none where the caller keeps
// the status text.
TEST(RefusalCode, ReadFromTheErrorObject) {
    // An empty code and no code are different results: a message of "" gives "", a message of null
    // gives nullopt.
    struct Case {
        const char* body;
        std::optional<std::string> code;
    };
    // The order of preference, traced: message "x", status "A" and a reason in the details give
    // the reason, and the 1 ahead of it in the list is passed over. Without details the status
    // wins over "Nope.". With the message alone, the text up to " : " counts. Numbers and booleans
    // are turned into text, objects and arrays are not.
    for (const Case& c : {
             Case{R"({"error": {"code": 400, "message": "USER_DISABLED"}})", "USER_DISABLED"},
             Case{R"({"error": {"message": "USER_DISABLED : seit gestern"}})", "USER_DISABLED"},
             Case{R"({"error": {"message": "Nope.", "status": "PERMISSION_DENIED"}})", "PERMISSION_DENIED"},
             Case{R"({"error": {"message": "x", "status": "A", "details": [1, {"reason": "API_KEY_INVALID"}]}})",
                  "API_KEY_INVALID"},
             Case{R"({"error": {"message": "user_disabled"}})", "user_disabled"},
             Case{R"({"error": {"message": ""}})", ""},
             Case{R"({"error": {"message": 17}})", "17"},
             Case{R"({"error": {"message": true}})", "true"},
             Case{R"({"error": {"message": null}})", std::nullopt},
             Case{R"({"error": {"message": {"x": 1}}})", std::nullopt},
             Case{R"({"error": {"message": ["A"]}})", std::nullopt},
             Case{R"({"error": "USER_DISABLED"})", std::nullopt},
             Case{R"({"message": "USER_DISABLED"})", std::nullopt},
             Case{R"(["error"])", std::nullopt},
             Case{"<html>Bad Gateway</html>", std::nullopt},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(cloud::refusal_code(c.body), c.code) << c.body;
    }
    // Deeply nested: no error body, and no recursion to the end of it.
    EXPECT_EQ(cloud::refusal_code(R"({"error": {"message": )" + std::string(100000, '[')), std::nullopt);
}

// A code from outside goes into the line bounded and without line breaks.
TEST(RefusalLine, QuotesTheCodeBoundedAndOnOneLine) {
    // In the raw literal \n stays a backslash and an n, which is JSON's escape; the line break
    // only comes into being when the body is parsed.
    const std::string body = R"({"error": {"message": "Zeile\nzwei )" + std::string(500, 'x') + R"("}})";
    try {
        // Called directly, without a server; it has to throw, so coming back from it is the
        // failure.
        cloud::throw_refusal(cloud::RefusingService::storage, 400, body);
        FAIL();
    } catch (const cloud::ServiceRefusal& e) {
        const std::string line = e.what();
        // rfind with position 0 tests for a prefix. The line break has become "?", and the code is
        // otherwise quoted from its beginning.
        EXPECT_EQ(line.rfind("Der Fotospeicher lehnt die Anfrage ab: „Zeile?zwei xxx", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // The cut is marked by "…" inside the closing quote, so a reader can tell a shortened code
        // from a whole one.
        EXPECT_NE(line.find("x…“."), std::string::npos) << line;
        // size() counts bytes, of which the German quotes take three each in UTF-8. The 500 x
        // alone would exceed this limit if the code were not cut.
        EXPECT_LT(line.size(), 200u);
    }
}

}  // namespace refusals_test
