#include "batch/batch_options.h"

namespace user_export::batch {
namespace {

ParsedCommandLine refused(const QString& error) {
    ParsedCommandLine parsed;
    parsed.error = error;
    return parsed;
}

}  // namespace

QString usage_text() {
    return QStringLiteral(
        "Aufruf: user_export_batch --user NAME [--format txt|csv] [--unit m|cm|mm] [--id standard|rc]\n"
        "                          [--project NAME]... [--exclude NAME]... [--out ORDNER] [--photos]\n"
        "                          [--combined] [--quiet]\n"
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
        "  --quiet            keine Fortschrittsmeldungen\n"
        "  --version          nur die Versionsnummer ausgeben\n"
        "\n"
        "Das Passwort kommt aus der Umgebungsvariable USER_EXPORT_PASSWORD oder wird am\n"
        "Terminal abgefragt, nie von der Befehlszeile. Einstellungen: user_export.ini neben\n"
        "dem Programm oder die Datei in USER_EXPORT_SETTINGS.\n"
        "Ist die Standardfehlerausgabe kein Terminal, beginnt jede Zeile mit Datum und Uhrzeit.\n"
        "Lesefehler, die vorübergehen können (keine Verbindung, Zeitüberschreitung, HTTP 429,\n"
        "500, 502, 503, 504), werden bis zu dreimal wiederholt (nach 1, 2 und 4 s).\n"
        "\n"
        "Rückgabewert:\n"
        "  0  alles geschrieben (oder --list: Projekte genannt)\n"
        "  1  ein Projekt oder Foto fehlgeschlagen (die übrigen geschrieben), die Projektliste\n"
        "     nicht ladbar, oder der Zielordner voll oder schreibgeschützt (Lauf beendet)\n"
        "  2  Aufruf-, Einstellungs- oder Anmeldefehler, unbekanntes Projekt, Zielordner nicht\n"
        "     anlegbar oder nicht beschreibbar; nichts geschrieben\n");
}

ParsedCommandLine parse_command_line(const QStringList& arguments) {
    Options options;
    bool have_user = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> inline_value;
        if (name.startsWith(QLatin1String("--"))) {
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 2) {
                inline_value = name.mid(eq + 1);
                name = name.left(eq);
            }
        }
        const auto flag = [&](bool& field) {
            if (inline_value) return false;
            field = true;
            return true;
        };
        // The value after the option, or none when the line ends there.
        const auto value = [&]() -> std::optional<QString> {
            if (inline_value) return inline_value;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        const auto missing = [&] { return refused(QStringLiteral("Wert fehlt für %1.").arg(name)); };
        const auto invalid = [&](const QString& given, const QString& allowed) {
            return refused(QStringLiteral("Ungültiger Wert für %1: „%2“ (erlaubt: %3).").arg(name, given, allowed));
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            ParsedCommandLine parsed;
            parsed.help = true;
            return parsed;
        } else if (name == QLatin1String("--user")) {
            const auto v = value();
            if (!v) return missing();
            if (v->isEmpty()) return refused(QStringLiteral("Der Benutzername für --user ist leer."));
            options.user = *v;
            have_user = true;
        } else if (name == QLatin1String("--format")) {
            const auto v = value();
            if (!v) return missing();
            if (*v == QLatin1String("txt")) options.choice.format = ExportFormat::text_report;
            else if (*v == QLatin1String("csv")) options.choice.format = ExportFormat::csv;
            else return invalid(*v, QStringLiteral("txt, csv"));
        } else if (name == QLatin1String("--unit")) {
            const auto v = value();
            if (!v) return missing();
            if (*v == QLatin1String("m")) options.choice.unit = ExportUnit::m;
            else if (*v == QLatin1String("cm")) options.choice.unit = ExportUnit::cm;
            else if (*v == QLatin1String("mm")) options.choice.unit = ExportUnit::mm;
            else return invalid(*v, QStringLiteral("m, cm, mm"));
        } else if (name == QLatin1String("--id")) {
            const auto v = value();
            if (!v) return missing();
            if (*v == QLatin1String("standard")) options.choice.id_format = IdFormat::standard;
            else if (*v == QLatin1String("rc")) options.choice.id_format = IdFormat::reality_capture;
            else return invalid(*v, QStringLiteral("standard, rc"));
        } else if (name == QLatin1String("--project")) {
            const auto v = value();
            if (!v) return missing();
            options.projects << *v;
        } else if (name == QLatin1String("--exclude")) {
            const auto v = value();
            if (!v) return missing();
            options.excluded << *v;
        } else if (name == QLatin1String("--list")) {
            if (!flag(options.list)) return refused(QStringLiteral("%1 nimmt keinen Wert.").arg(name));
        } else if (name == QLatin1String("--out")) {
            const auto v = value();
            if (!v) return missing();
            if (v->isEmpty()) return refused(QStringLiteral("Der Zielordner für --out ist leer."));
            options.out = *v;
        } else if (name == QLatin1String("--photos")) {
            if (!flag(options.photos)) return refused(QStringLiteral("%1 nimmt keinen Wert.").arg(name));
        } else if (name == QLatin1String("--combined")) {
            if (!flag(options.combined)) return refused(QStringLiteral("%1 nimmt keinen Wert.").arg(name));
        } else if (name == QLatin1String("--quiet")) {
            if (!flag(options.quiet)) return refused(QStringLiteral("%1 nimmt keinen Wert.").arg(name));
        } else if (name == QLatin1String("--password")) {
            // Named on purpose: a password on the command line shows in the process list.
            return refused(
                QStringLiteral("Das Passwort wird nicht auf der Befehlszeile angenommen: "
                               "USER_EXPORT_PASSWORD setzen oder am Terminal eingeben."));
        } else {
            return refused(QStringLiteral("Unbekannte Angabe: „%1“.").arg(arguments[i]));
        }
    }
    if (!have_user) return refused(QStringLiteral("--user NAME fehlt."));
    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace user_export::batch
