/*
 * Turns the program's arguments into an Options value or into a German refusal text.
 * parse_command_line walks the list and hands each position to read_argument, which looks the name
 * up first in the table of flags and then in the table of options that take a value; the matching
 * entry knows the member or the setter that stores the result. In the helpers an optional text
 * that is present means refusal and an absent one means success, so the first refusal ends the
 * parse and the half-filled options are dropped.
 */
#include "batch/batch_options.h"

namespace user_export::batch {
namespace {

// `options` stays absent and `help` false, the combination that refused_command_line in
// batch_run.cpp answers with the error, a short usage hint and kRefused.
ParsedCommandLine refused(const QString& error) {
    ParsedCommandLine parsed;
    parsed.error = error;
    return parsed;
}

}  // namespace

// After a usage error the caller shows only the first four lines, cut out by counting line breaks,
// so adding or rewrapping a line at the top changes that hint too.
QString usage_text() {
    return QStringLiteral(
        "Aufruf: user_export_batch --user NAME [--format txt|csv] [--unit m|cm|mm] [--id standard|rc]\n"
        "                          [--project NAME]... [--exclude NAME]... [--out ORDNER] [--photos]\n"
        "                          [--combined] [--plan svg|pdf] [--dry-run] [--quiet]\n"
        "       user_export_batch --user NAME --list\n"
        "       user_export_batch --version\n"
        "\n"
        "Exportiert die Projekte eines Kontos so, wie das Fenster sie speichert: je Projekt eine\n"
        "Datei unter dem Namen, den das Fenster vorschlägt.\n"
        "\n"
        "  --user NAME        Benutzername wie auf der Anmeldekarte\n"
        "  --format txt|csv   Human Readable (txt, Vorgabe) oder CSV\n"
        "  --unit m|cm|mm     Einheit der Koordinaten (Vorgabe m)\n"
        "  --id standard|rc   ID Standard (Vorgabe) oder ID RealityCapture; rc braucht die\n"
        "                     Zuordnungsdatei in \"36h11 rc\" neben dem Programm\n"
        "  --project NAME     nur dieses Projekt (mehrfach möglich); sonst alle Projekte\n"
        "  --exclude NAME     dieses Projekt auslassen (mehrfach möglich)\n"
        "  --list             die Projekte mit Punktzahl und Datum nennen, nichts schreiben\n"
        "  --out ORDNER       Zielordner (Vorgabe: der aktuelle Ordner)\n"
        "  --photos           die Fotos jedes Projekts nach ORDNER/<Dateiname ohne Endung>/fotos/;\n"
        "                     ein Foto, das dort schon gleich (Größe und MD5) liegt, wird nicht\n"
        "                     neu geladen; im Speicher gelöschte Fotos bleiben auf der Platte\n"
        "  --combined         alle gewählten Projekte in eine Datei (Sammelexport_…)\n"
        "  --plan svg|pdf     neben jedem Export einen Lageplan der Punkte (…_lageplan.svg|.pdf)\n"
        "  --dry-run          nur sagen, was geschrieben, geladen und behalten würde; nichts schreiben\n"
        "  --quiet            keine Fortschrittsmeldungen\n"
        "  --version          nur die Versionsnummer ausgeben\n"
        "\n"
        "Das Passwort kommt aus der Umgebungsvariable USER_EXPORT_PASSWORD oder wird am\n"
        "Terminal abgefragt, nie von der Befehlszeile. Einstellungen: user_export.ini neben\n"
        "dem Programm oder die Datei in USER_EXPORT_SETTINGS.\n"
        "Ist die Standardfehlerausgabe kein Terminal, beginnt jede Zeile mit Datum und Uhrzeit.\n"
        "Lesefehler, die vorübergehen können (keine Verbindung, Zeitüberschreitung, HTTP 429,\n"
        "500, 502, 503, 504), werden bis zu dreimal wiederholt (nach 1, 2 und 4 s), zusammen\n"
        "höchstens 10 min je Lauf; verlangt der Dienst mit 429 oder 503 eine Pause, wird sie\n"
        "eingehalten und danach eine Anfrage nach der anderen gestellt. Der Zielordner führt ein Protokoll dessen, was der Lauf\n"
        "schrieb (.kontrollziele-spiegel.json): ein einmal vergebener Name bleibt beim Projekt\n"
        "oder Foto, und eine Datei, die jemand verändert hat, wird nie überschrieben.\n"
        "\n"
        "Rückgabewert:\n"
        "  0  alles geschrieben (oder --list: Projekte genannt)\n"
        "  1  ein Projekt oder Foto fehlgeschlagen (die übrigen geschrieben), die Projektliste\n"
        "     nicht ladbar, die Ausgabe nicht schreibbar, oder der Datenträger voll,\n"
        "     schreibgeschützt oder nicht erreichbar (Lauf beendet)\n"
        "  2  Aufruf-, Einstellungs- oder Anmeldefehler, unbekanntes Projekt, Zielordner nicht\n"
        "     anlegbar, nicht beschreibbar oder von einem anderen Lauf belegt; nichts geschrieben\n");
}

namespace {

// One option's value, read into the options; the refusal when it is not one of its values.
using Setter = std::optional<QString> (*)(Options&, const QString& value);

// Compares exactly, case included. A match stores the paired value and returns nothing; otherwise
// `field` keeps what it had and the allowed names come back joined, for --unit as "m, cm, mm",
// ready for the refusal text in read_argument.
template <class T>
std::optional<QString> pick(T& field, const QString& value, std::initializer_list<std::pair<const char*, T>> allowed) {
    QStringList names;
    for (const auto& [name, meaning] : allowed) {
        if (value == QLatin1String(name)) {
            field = meaning;
            return std::nullopt;
        }
        // Collected while searching, so the list is complete exactly when no name matched, which
        // is when it is returned.
        names << QLatin1String(name);
    }
    return names.join(QStringLiteral(", "));
}

// The setter is a plain function pointer, so a table entry must be a lambda without captures; what
// it works on comes in through its two parameters.
struct ValueOption {
    const char* name;
    Setter set;  // returns the allowed values when the value is none of them
};

// Searched after kFlagOptions, so a name present in both tables would never get here. An option
// given twice overwrites its earlier value, except --project and --exclude, which append.
const ValueOption kValueOptions[] = {
    {"--user",
     [](Options& o, const QString& v) -> std::optional<QString> {
         // The return type is spelled out because a body that returns only std::nullopt would
         // deduce std::nullopt_t, and the lambda would no longer convert to Setter.
         o.user = v;
         return std::nullopt;
     }},
    {"--format",
     [](Options& o, const QString& v) {
         return pick(o.choice.format, v, {{"txt", ExportFormat::text_report}, {"csv", ExportFormat::csv}});
     }},
    {"--unit",
     [](Options& o, const QString& v) {
         return pick(o.choice.unit, v, {{"m", ExportUnit::m}, {"cm", ExportUnit::cm}, {"mm", ExportUnit::mm}});
     }},
    {"--id",
     [](Options& o, const QString& v) {
         return pick(o.choice.id_format, v, {{"standard", IdFormat::standard}, {"rc", IdFormat::reality_capture}});
     }},
    {"--project",
     [](Options& o, const QString& v) -> std::optional<QString> {
         o.projects << v;
         return std::nullopt;
     }},
    {"--exclude",
     [](Options& o, const QString& v) -> std::optional<QString> {
         o.excluded << v;
         return std::nullopt;
     }},
    {"--out",
     [](Options& o, const QString& v) -> std::optional<QString> {
         o.out = v;
         return std::nullopt;
     }},
    {"--plan",
     [](Options& o, const QString& v) {
         // Read into a local first and copied after a match, so a refused value leaves `plan` as
         // it was, absent unless an earlier --plan set it.
         PlanFileType format{};
         auto refused = pick(format, v, {{"svg", PlanFileType::svg}, {"pdf", PlanFileType::pdf}});
         if (!refused) o.plan = format;
         return refused;
     }},
};

// The pointer to member lets one loop in read_argument set whichever bool belongs to the name; a
// new flag needs only its field and a table row.
struct FlagOption {
    const char* name;
    bool Options::*field;
};

const FlagOption kFlagOptions[] = {
    {"--list", &Options::list},   {"--photos", &Options::photos},   {"--combined", &Options::combined},
    {"--quiet", &Options::quiet}, {"--dry-run", &Options::dry_run},
};

// A value that may not be empty.
std::optional<QString> empty_value(const QString& name) {
    // Only these two are refused here. An empty --format, --unit, --id or --plan passes on and is
    // refused by pick, since the empty text is not among its names.
    if (name == QLatin1String("--user")) return QStringLiteral("Der Benutzername für --user ist leer.");
    if (name == QLatin1String("--out")) return QStringLiteral("Der Zielordner für --out ist leer.");
    return std::nullopt;
}

// One argument (and the value after it, when it takes one) read into `options`; the
// refusal when it cannot be.
std::optional<QString> read_argument(const QStringList& arguments, qsizetype& i, Options& options) {
    QString name = arguments[i];
    std::optional<QString> value;
    // Splits at the first equals sign: in --unit=cm it stands at index 6, giving --unit and cm,
    // while --out=a=b keeps a=b as its value. Requiring more than 2 leaves at least one character
    // of name after the dashes.
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); name.startsWith(QLatin1String("--")) && eq > 2) {
        value = name.mid(eq + 1);
        name = name.left(eq);
    }
    for (const FlagOption& flag : kFlagOptions) {
        if (name != QLatin1String(flag.name)) continue;
        // A flag can have a value here only through an equals sign; a separate word after it is
        // read by the caller's loop as an argument of its own.
        if (value) return QStringLiteral("%1 nimmt keinen Wert.").arg(name);
        options.*flag.field = true;
        return std::nullopt;
    }
    for (const ValueOption& option : kValueOptions) {
        if (name != QLatin1String(option.name)) continue;
        // An attached value goes first, even an empty one. Otherwise the next argument is taken
        // whatever it looks like, and `i` moves onto it so that the caller's loop does not read it
        // again: with --unit at 0 and cm at 1, the loop goes on at 2.
        if (!value && i + 1 < arguments.size()) value = arguments[++i];
        if (!value) return QStringLiteral("Wert fehlt für %1.").arg(name);
        if (value->isEmpty()) {
            if (auto refusal = empty_value(name)) return refusal;
        }
        if (const auto allowed = option.set(options, *value)) {
            // One call with all three texts replaces the markers in a single pass, so a typed
            // value that itself contains %3 is shown as typed.
            return QStringLiteral("Ungültiger Wert für %1: „%2“ (erlaubt: %3).").arg(name, *value, *allowed);
        }
        return std::nullopt;
    }
    if (name == QLatin1String("--password")) {
        // Named on purpose: a password on the command line shows in the process list.
        return QStringLiteral(
            "Das Passwort wird nicht auf der Befehlszeile angenommen: "
            "USER_EXPORT_PASSWORD setzen oder am Terminal eingeben.");
    }
    return QStringLiteral("Unbekannte Angabe: „%1“.").arg(arguments[i]);
}

}  // namespace

ParsedCommandLine parse_command_line(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Help ends the parse at once and so works without --user. A wrong argument before it is
        // refused first, and a --help standing where an option expects its value has already been
        // consumed as that value.
        if (arguments[i] == QLatin1String("--help") || arguments[i] == QLatin1String("-h")) {
            ParsedCommandLine parsed;
            parsed.help = true;
            return parsed;
        }
        if (const auto refusal = read_argument(arguments, i, options)) return refused(*refusal);
    }
    // Checked after the loop because --user may stand anywhere. An empty name was refused on
    // reading, so an empty field here means the option was not given.
    if (options.user.isEmpty()) return refused(QStringLiteral("--user NAME fehlt."));
    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace user_export::batch
