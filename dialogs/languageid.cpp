/*
 * Turns the environment's locale settings into a Windows language identifier.
 * UserDefaultUILanguage picks the variable that decides and hands its value to
 * LanguageIdFromLocale, which reduces it to a plain name and searches the fixed table, first with
 * the territory and then without. Both functions fall back to US English, so callers get a usable
 * identifier in every case.
 */
#include "dialogs/languageid.h"

#include <QStringList>

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr quint16 kEnglishUS = 1033;

// In a Windows identifier the low ten bits are the language and the bits above them the variant:
// 1031 is 1 * 1024 + 7 for de_DE, and 3079 is 3 * 1024 + 7 for de_AT.
struct TLocaleId {
    const char *name; // language or language_TERRITORY
    quint16 id;
};

// A language alone stands for the territory the Windows table lists first.
constexpr TLocaleId kLocaleIds[] = {
    {"af", 1078},    {"af_ZA", 1078},  {"ar", 1025},     {"ar_SA", 1025},  {"ar_EG", 3073},  {"ar_AE", 14337},
    {"be", 1059},    {"be_BY", 1059},  {"bg", 1026},     {"bg_BG", 1026},  {"bn", 2117},     {"bn_IN", 1093},
    {"bn_BD", 2117}, {"bs", 5146},     {"bs_BA", 5146},  {"ca", 1027},     {"ca_ES", 1027},  {"cs", 1029},
    {"cs_CZ", 1029}, {"cy", 1106},     {"cy_GB", 1106},  {"da", 1030},     {"da_DK", 1030},  {"de", 1031},
    {"de_DE", 1031}, {"de_CH", 2055},  {"de_AT", 3079},  {"de_LU", 4103},  {"de_LI", 5127},  {"el", 1032},
    {"el_GR", 1032}, {"en", 1033},     {"en_US", 1033},  {"en_GB", 2057},  {"en_AU", 3081},  {"en_CA", 4105},
    {"en_NZ", 5129}, {"en_IE", 6153},  {"en_ZA", 7177},  {"en_IN", 16393}, {"es", 3082},     {"es_ES", 3082},
    {"es_MX", 2058}, {"es_AR", 11274}, {"es_CO", 9226},  {"es_CL", 13322}, {"es_US", 21514}, {"et", 1061},
    {"et_EE", 1061}, {"eu", 1069},     {"eu_ES", 1069},  {"fa", 1065},     {"fa_IR", 1065},  {"fi", 1035},
    {"fi_FI", 1035}, {"fil", 1124},    {"fil_PH", 1124}, {"fr", 1036},     {"fr_FR", 1036},  {"fr_BE", 2060},
    {"fr_CA", 3084}, {"fr_CH", 4108},  {"fr_LU", 5132},  {"ga", 2108},     {"ga_IE", 2108},  {"gl", 1110},
    {"gl_ES", 1110}, {"he", 1037},     {"he_IL", 1037},  {"hi", 1081},     {"hi_IN", 1081},  {"hr", 1050},
    {"hr_HR", 1050}, {"hu", 1038},     {"hu_HU", 1038},  {"hy", 1067},     {"hy_AM", 1067},  {"id", 1057},
    {"id_ID", 1057}, {"is", 1039},     {"is_IS", 1039},  {"it", 1040},     {"it_IT", 1040},  {"it_CH", 2064},
    {"ja", 1041},    {"ja_JP", 1041},  {"ka", 1079},     {"ka_GE", 1079},  {"kk", 1087},     {"kk_KZ", 1087},
    {"km", 1107},    {"km_KH", 1107},  {"ko", 1042},     {"ko_KR", 1042},  {"lt", 1063},     {"lt_LT", 1063},
    {"lv", 1062},    {"lv_LV", 1062},  {"mk", 1071},     {"mk_MK", 1071},  {"mn", 1104},     {"mn_MN", 1104},
    {"ms", 1086},    {"ms_MY", 1086},  {"mt", 1082},     {"mt_MT", 1082},  {"nb", 1044},     {"nb_NO", 1044},
    {"no", 1044},    {"no_NO", 1044},  {"nn", 2068},     {"nn_NO", 2068},  {"nl", 1043},     {"nl_NL", 1043},
    {"nl_BE", 2067}, {"pl", 1045},     {"pl_PL", 1045},  {"pt", 2070},     {"pt_PT", 2070},  {"pt_BR", 1046},
    {"ro", 1048},    {"ro_RO", 1048},  {"ru", 1049},     {"ru_RU", 1049},  {"sk", 1051},     {"sk_SK", 1051},
    {"sl", 1060},    {"sl_SI", 1060},  {"sq", 1052},     {"sq_AL", 1052},  {"sr", 9242},     {"sr_RS", 9242},
    {"sv", 1053},    {"sv_SE", 1053},  {"sv_FI", 2077},  {"sw", 1089},     {"sw_KE", 1089},  {"ta", 1097},
    {"ta_IN", 1097}, {"th", 1054},     {"th_TH", 1054},  {"tr", 1055},     {"tr_TR", 1055},  {"uk", 1058},
    {"uk_UA", 1058}, {"ur", 1056},     {"ur_PK", 1056},  {"uz", 1091},     {"uz_UZ", 1091},  {"vi", 1066},
    {"vi_VN", 1066}, {"zh", 2052},     {"zh_CN", 2052},  {"zh_TW", 1028},  {"zh_HK", 3076},  {"zh_SG", 4100},
    {"zh_MO", 5124},
};

// Scans the table in order and ignores case, so "DE_de" finds de_DE. An empty result lets the
// caller try a shorter name before it settles for the default.
std::optional<quint16> lookUp(const QString &name) {
    for (const TLocaleId &entry : kLocaleIds) {
        if (name.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.id;
    }
    return std::nullopt;
}

} // namespace

quint16 LanguageIdFromLocale(const QString &locale) {
    // language[_TERRITORY][.codeset][@modifier]
    QString name = locale.trimmed();
    // When the mark is absent, indexOf gives -1 and left(-1) returns the whole string, so no test
    // is needed. "sr_RS.UTF-8@latin" becomes "sr_RS.UTF-8" here and "sr_RS" on the next line.
    name = name.left(name.indexOf(u'@'));
    name = name.left(name.indexOf(u'.'));
    // Lets the hyphenated form match the table as well: "pt-BR" is looked up as "pt_BR".
    name.replace(u'-', u'_');
    // The full name has to be tried first, or a regional variant would be lost: de_AT gives 3079,
    // while plain "de" gives 1031.
    if (const auto id = lookUp(name))
        return *id;
    // A territory the table lacks falls back to its language: "de_BE" becomes "de", 1031. Names
    // such as "C" or "POSIX" match neither time and end at the default.
    if (const auto id = lookUp(name.left(name.indexOf(u'_'))))
        return *id;
    return kEnglishUS;
}

quint16 UserDefaultUILanguage() {
    // The order is the precedence that gettext uses for messages, so an earlier variable hides the
    // later ones.
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        // LANGUAGE is a list of preferences; the first one is the user's choice.
        const QString value = qEnvironmentVariable(variable).section(u':', 0, 0);
        // Unset and empty variables are passed over alike, as is a LANGUAGE list whose first item
        // is empty. The first value found decides even if the table does not know it: LC_ALL=C
        // gives 1033 although LANG says de_DE.
        if (!value.isEmpty())
            return LanguageIdFromLocale(value);
    }
    return kEnglishUS;
}
