// The account e-mail of a typed user name: Unicode trim, full lower-case mapping,
// blanks to "_", then the domain.
#include <gtest/gtest.h>

#include "cloud/sign_in.h"
#include "cloud/unicode_text.h"

namespace {

// PrintTo is found by argument-dependent lookup, so it has to stay in the same namespace as this
// struct.
struct EmailCase {
    // Doubles as the test name suffix, so it must be unique in the list and hold only ASCII
    // letters, digits and underscores.
    const char* label;
    std::string typed;
    // Expected text before the "@"; the test body adds the domain.
    std::string local_part;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const EmailCase& c, std::ostream* os) { *os << c.label; }

class AccountEmail : public testing::TestWithParam<EmailCase> {};

TEST_P(AccountEmail, FormsLocalPartAndAppendsDomain) {
    // A name that trims to nothing is not rejected: the expected address is then just
    // "@firma.example".
    EXPECT_EQ(cloud::account_email(GetParam().typed, "firma.example"), GetParam().local_part + "@firma.example");
}

// Trimming comes before the blank replacement, or " Team Nord " would give "_team_nord_". Only
// U+0020 turns into "_", one for one, while other white space inside the name survives.
// Lower-casing can change the byte length: the Kelvin sign shrinks from three bytes to one, and
// U+0130 becomes two code points. Capital sigma depends on its neighbours: it is final after a
// letter when no letter follows, even with an apostrophe in between.
INSTANTIATE_TEST_SUITE_P(
    Rules, AccountEmail,
    testing::Values(
        EmailCase{"blanks_at_ends_trimmed", " Team Nord ", "team_nord"},
        EmailCase{"capitals_fold", "TEAM NORD", "team_nord"},
        EmailCase{"two_blanks_two_underscores", "Team  Nord", "team__nord"},
        EmailCase{"tab_inside_stays", "Team\tNord", "team\tnord"},
        EmailCase{"tabs_and_line_breaks_at_ends_trimmed", "\t\r\nTeam\n\v\f", "team"},
        EmailCase{"unicode_spaces_at_ends_trimmed", "\u00a0\u3000\u2003Team\u2029\u0085\u1680", "team"},
        EmailCase{"unicode_space_inside_stays", "A\u00a0B", "a\u00a0b"},
        EmailCase{"only_white_space_gives_empty_local_part", " \t\u00a0 ", ""}, EmailCase{"empty_name", "", ""},
        EmailCase{"zero_width_space_is_no_white_space", "\u200bTeam", "\u200bteam"},
        EmailCase{"latin1_umlauts", "MÜLLER ÄÖ", "müller_äö"}, EmailCase{"sharp_s_stays", "STRAßE", "straße"},
        EmailCase{"latin_extended_a", "ŁÓDŹ ČĚŘ Ő", "łódź_čěř_ő"}, EmailCase{"latin_extended_b", "ǄǅǇ ȠȺ", "ǆǆǉ_ƞⱥ"},
        EmailCase{"greek_with_final_sigma", "ΟΔΥΣΣΕΥΣ", "οδυσσευς"},
        EmailCase{"greek_sigma_before_blank_is_final", "ΑΣ ΒΣ", "ας_βς"},
        EmailCase{"greek_sigma_alone_is_not_final", "Σ", "σ"},
        EmailCase{"greek_sigma_after_case_ignorable_is_final", "ΑΣ'", "ας'"},
        EmailCase{"greek_sigma_inside_word", "ΑΣΑ", "ασα"}, EmailCase{"cyrillic", "ИВАНОВ ЁЖ Ѐ", "иванов_ёж_ѐ"},
        EmailCase{"armenian", "ԱԲԳ", "աբգ"}, EmailCase{"georgian_mtavruli_and_asomtavruli", "ᲐᲑ ႠႡ", "აბ_ⴀⴁ"},
        EmailCase{"dotted_capital_i_becomes_i_and_combining_dot", "İSTANBUL", "i\u0307stanbul"},
        EmailCase{"dotless_small_i_stays", "ı", "ı"}, EmailCase{"kelvin_and_angstrom_signs", "\u212a\u212b", "k\u00e5"},
        EmailCase{"roman_numerals_and_circled_letters", "Ⅻ Ⓐ", "ⅻ_ⓐ"}, EmailCase{"fullwidth_letters", "ＡＢ", "ａｂ"},
        EmailCase{"beyond_bmp_deseret", "\U00010400\U00010401", "\U00010428\U00010429"},
        EmailCase{"digits_and_punctuation_stay", "Team-3_Süd.2", "team-3_süd.2"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(UnicodeText, BytesThatAreNotUtf8PassThrough) {
    // The literals are split because a hex escape takes every hex digit after it, so "\xffB" would
    // be read as one escape. The letters around the stray byte still fold, and the lone lead byte
    // at the end stays.
    EXPECT_EQ(cloud::to_lower_unicode("A\xff"
                                      "B\xc3"),
              "a\xff"
              "b\xc3");
    EXPECT_EQ(cloud::to_lower_unicode("\xc0\x80"), "\xc0\x80");  // overlong form of NUL
    // Both blanks go although the byte between them is invalid, so the scan from the end must stop
    // at it.
    EXPECT_EQ(cloud::trim_unicode_space(" \xfe "), "\xfe");
}

}  // namespace
