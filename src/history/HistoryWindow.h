// What the History window is opened with, and its texts in the four languages.
#pragma once

#include <array>

#include "document/Mode.h"
#include "text/Language.h"

namespace history {

// Every field has a default, so a request left untouched asks for mode A, with no records, in
// language 'E'. The two arrays share one index, a place per mode: records {212.4, 0.0, 0.0} with
// sessionRecords {true, false, false} means that the first mode's 212.4 is to be named the
// session's record and the other two have none.
struct WindowRequest {
    // A letter, not a place among a LangText's four strings: as an index, 'E' would run far past
    // them.
    char language = 'E';
    // Counts only while modeChosen is true. As that is the default, a caller who wants the mode
    // played last has to set modeChosen to false; leaving this field alone is not enough.
    Mode mode = Mode::A;  // the mode shown first, where chosen
    // A mode's page is open; else the window opens on the mode played last.
    bool modeChosen = true;
    // 0.0 is a mark and not a time, so it has to be tested before a record is put into kRecord or
    // kSessionRecord, which would print it as "0.0 ms".
    std::array<double, 3> records = {0.0, 0.0, 0.0};  // the all-time record of each mode; 0.0: none
    // Where this session's record beats the records file's: it becomes the total
    // record when the program ends, and is named the session's until then.
    std::array<bool, 3> sessionRecords = {false, false, false};
};

namespace text {
// Each LangText holds its strings in one fixed order: English, Russian in Latin letters,
// Lithuanian, and Lithuanian without its diacritics. Where a text has % places, all four strings
// must keep the same ones in the same order, since the arguments are passed once for whichever
// string is picked.
constexpr LangText kTitle = {"History", "Istorija", "Istorija", "Istorija"};
// Four entries, the PVT last, against three in WindowRequest's arrays: index 3 is good here and in
// kModeButton, but past the end of records and sessionRecords.
constexpr LangText kMode[4] = {{"Mode A", "Rejqm A", "Režimas A", "Rezimas A"},
                               {"Mode B", "Rejqm B", "Režimas B", "Rezimas B"},
                               {"Mode C", "Rejqm C", "Režimas C", "Rezimas C"},
                               {"PVT", "PVT", "PVT", "PVT"}};
// The PVT's charts: each whole test's median, and its reaction times.
constexpr LangText kPvtMedians = {"Median RT of each PVT, ms", "Mediana VR kajdogo PVT, ms",
                                  "Kiekvieno PVT RL mediana, ms", "Kiekvieno PVT RL mediana, ms"};
// The unit stands in the heading, as in kPvtMedians, kAverages and kTimes.
constexpr LangText kPvtTimes = {"PVT reaction times, ms", "Vremena reaktsii PVT, ms", "PVT reakcijos laikai, ms",
                                "PVT reakcijos laikai, ms"};
// With kPvtLast, the PVT's counterpart of kAllTime and kRecent: its times are split into all tests
// and the last one, not by days.
constexpr LangText kPvtAll = {"all tests", "vse testq", "visi testai", "visi testai"};
constexpr LangText kPvtLast = {"the last test", "poslednij test", "paskutinis testas", "paskutinis testas"};
// Three forms, as Russian and Lithuanian need: one, a few, many. So 1 is "1 proval", 2 is "2
// provala" and 5 is "5 provalov". English has only two forms and repeats its plural in the third
// row, which must stay filled all the same.
constexpr CountedText kPvtLapses = {{"%d lapse", "%d proval", "%d praleidimas", "%d praleidimas"},
                                     {"%d lapses", "%d provala", "%d praleidimai", "%d praleidimai"},
                                     {"%d lapses", "%d provalov", "%d praleidimų", "%d praleidimu"}};
// Names the colour in words, so it has to change in all four languages if lapses are ever drawn in
// another colour.
constexpr LangText kPvtLapsesLegend = {"red bars: lapses", "krasnqe stolbtsq: provalq", "raudoni stulpeliai: praleidimai",
                                       "raudoni stulpeliai: praleidimai"};
// Capitalised to begin a line, where kPvtLast is the lower-case form with an article for use
// beside other words.
constexpr LangText kLastPvt = {"Last PVT", "Poslednij PVT", "Paskutinis PVT", "Paskutinis PVT"};
// The arguments go in as text, median, text, threshold, count. The second %s takes a finished
// phrase such as "2 lapses", made from kPvtLapses beforehand, because its form depends on the
// number. A median of 251.26 is shown as 251.3.
constexpr LangText kPvtFigures = {"%s: median %.1f ms, %s (from %d ms, timeouts too), %d valid responses",
                                  "%s: mediana %.1f ms, %s (ot %d ms, i bez otveta), vernqx otvetov %d",
                                  "%s: mediana %.1f ms, %s (nuo %d ms, ir neatsakyti), tinkamų atsakymų %d",
                                  "%s: mediana %.1f ms, %s (nuo %d ms, ir neatsakyti), tinkamu atsakymu %d"};
constexpr LangText kAverages = {"Series averages, ms", "Srednie serij, ms", "Serijų vidurkiai, ms",
                                "Seriju vidurkiai, ms"};
// Takes the same single number as kRecord, so WindowRequest's sessionRecords can decide between
// the two wordings without any change to the argument.
constexpr LangText kSessionRecord = {"session record %.1f ms", "rekord sesii %.1f ms", "sesijos rekordas %.1f ms",
                                     "sesijos rekordas %.1f ms"};
// For a record that already stands in the records file; one set in this session goes under
// kSessionRecord until the program ends.
constexpr LangText kRecord = {"total record %.1f ms", "absaliutnq rekord %.1f ms", "absoliutus rekordas %.1f ms",
                              "absoliutus rekordas %.1f ms"};
constexpr LangText kTimes = {"Reaction times, ms", "Vremena reaktsii, ms", "Reakcijos laikai, ms",
                             "Reakcijos laikai, ms"};
constexpr LangText kAllTime = {"all time", "za vse vremja", "per visą laiką", "per visa laika"};
// The 30 days are written out in each language and not passed in, so they must agree with the span
// that Reader::ReadSummary counts back from nowMillis.
constexpr LangText kRecent = {"last 30 days", "poslednie 30 dnej", "paskutinių 30 dienų", "paskutiniu 30 dienu"};
// Its times and figures are the times shown, as the game showed them.
constexpr LangText kLastSeries = {"Last series, times shown", "Poslednjaja serija, pokazannqe vremena",
                                  "Paskutinė serija, rodyti laikai", "Paskutine serija, rodyti laikai"};
// Lower case, like kMedian, kSd and kBest, since these words label figures and do not begin a
// sentence.
constexpr LangText kAverage = {"average", "srednee", "vidurkis", "vidurkis"};
constexpr LangText kMedian = {"median", "mediana", "mediana", "mediana"};
constexpr LangText kSd = {"SD", "SKO", "SN", "SN"};
// Masculine in Russian and Lithuanian, so it cannot be reused in front of any noun; the sentences
// of kDescribeSeries and kDescribePvt carry their own endings.
constexpr LangText kBest = {"best", "lutcqj", "geriausias", "geriausias"};
// The rows are one, a few, many, as in kPvtLapses. The choice is not simply by size: in Russian 21
// takes the first row again ("21 atvet"), while 11 takes the third ("11 atvetov").
constexpr CountedText kAnswers = {{"%d answer", "%d atvet", "%d atsakymas", "%d atsakymas"},
                                  {"%d answers", "%d atveta", "%d atsakymai", "%d atsakymai"},
                                  {"%d answers", "%d atvetov", "%d atsakymų", "%d atsakymu"}};
// For a mode with nothing played. Series that exist but are all marked as excluded have their own
// text, kAllExcluded, so that a person is not told that their answers are missing.
constexpr LangText kNoSeries = {"No series yet.", "Serij escio net.", "Serijų dar nėra.", "Seriju dar nera."};
// The PVT charts whole tests only.
constexpr LangText kNoTest = {"No test yet.", "Testov escio net.", "Testų dar nėra.", "Testu dar nera."};
// Differs from kNoTest in that tests were begun: it tells why the chart is empty although the
// history holds PVT answers.
constexpr LangText kOnlyStoppedTests = {"No whole test yet: tests stopped before their time are left out.",
                                        "Polnogo testa escio net: testq, ostanovlennqe ran'ce vremeni, ne utcitqvayutsa.",
                                        "Pilno testo dar nėra: anksčiau laiko sustabdyti testai neįskaitomi.",
                                        "Pilno testo dar nera: anksciau laiko sustabdyti testai neiskaitomi."};
// Sends the reader to the page where the marks are taken away, by the very name that kSessionsPage
// gives it; renaming that page means changing this text too.
constexpr LangText kAllExcluded = {"Every series is excluded (see Sessions).", "Vse serii iskljuceny (sm. Sessii).",
                                   "Visos serijos neįskaitytos (žr. Sesijos).", "Visos serijos neiskaitytos (zr. Sesijos)."};
// For a failed read, which must not be shown as an empty history (kNoSeries). The file's name is
// part of each string, not a %s, so a new name has to be put into all four.
constexpr LangText kUnreadable = {"The history 'kbr_dorin.db' cannot be read.",
                                  "Istoriju 'kbr_dorin.db' nel'zja protcitat'.",
                                  "Istorijos 'kbr_dorin.db' perskaityti negalima.",
                                  "Istorijos 'kbr_dorin.db' perskaityti negalima."};
// Below it: where the file is (%s), and what to do.
constexpr LangText kUnreadableHelp = {
    "It is in %s. The game goes on without it. To start a new history, close the program and move the file "
    "elsewhere.",
    "On v %s. Igra prodolzhaetsa bez nee. Chtoby nachat' novuju istoriju, zakrojte programmu i peremestite fail.",
    "Jis yra %s. Žaidimas tęsiasi be jos. Norėdami pradėti naują istoriją, uždarykite programą ir perkelkite failą.",
    "Jis yra %s. Zaidimas tesiasi be jos. Noredami pradeti nauja istorija, uzdarykite programa ir perkelkite faila."};
// What a screen reader is told of the chart.
constexpr LangText kDescribeSeries = {
    "Series: %d, from %s to %s; latest average %.1f ms, best %.1f ms.",
    "Serij: %d, s %s po %s; poslednee srednee %.1f ms, lutcqee %.1f ms.",
    "Serijų: %d, nuo %s iki %s; paskutinis vidurkis %.1f ms, geriausias %.1f ms.",
    "Seriju: %d, nuo %s iki %s; paskutinis vidurkis %.1f ms, geriausias %.1f ms."};
// A whole sentence of its own, not kDescribeSeries with a noun replaced, because the endings
// follow the noun: Russian has "poslednee srednee" but "poslednjaja mediana", Lithuanian
// "geriausias" but "geriausia".
constexpr LangText kDescribePvt = {
    "Whole tests: %d, from %s to %s; latest median %.1f ms, best %.1f ms.",
    "Polnqx testov: %d, s %s po %s; poslednjaja mediana %.1f ms, lutcqaja %.1f ms.",
    "Visų testų: %d, nuo %s iki %s; paskutinė mediana %.1f ms, geriausia %.1f ms.",
    "Visu testu: %d, nuo %s iki %s; paskutine mediana %.1f ms, geriausia %.1f ms."};
// Takes four whole numbers, the middle half's bounds first and the wider range after them: 240,
// 280, 210, 350 reads "between 240 and 280 ms; most are 210 to 350 ms". Fractions have to be
// rounded before the call, as %d cannot take a double.
constexpr LangText kDescribeTimes = {
    "Half of the reaction times lie between %d and %d ms; most are %d to %d ms.",
    "Polovina vremen reaktsii mezhdu %d i %d ms; bol'she vsego ot %d do %d ms.",
    "Pusė reakcijos laikų yra tarp %d ir %d ms; daugiausia nuo %d iki %d ms.",
    "Puse reakcijos laiku yra tarp %d ir %d ms; daugiausia nuo %d iki %d ms."};
// How the latest session's times were taken: "Session of <date> on <desktop>: <the
// square's onset>, <the presses>, <the step>, <the refresh>." and, where some of
// them rest on a guess, why.
constexpr LangText kSessionOn = {"Session of %s on %s", "Sessija %s na %s", "Sesija %s, %s", "Sesija %s, %s"};
// Joins two names into one, which can then stand as the desktop in kSessionOn's second place.
constexpr LangText kDesktopWith = {"%s with %s", "%s s %s", "%s su %s", "%s su %s"};
// Pairs the name of a way of timing the square with the words shown for it. The name is a key and
// is not translated; being a plain char pointer, it has to be compared by its characters and not
// with ==.
struct OnsetWords {
    const char* method;
    LangText words;
};
// The words are fragments, in lower case and without a full stop, because they are set into the
// middle of the session's sentence. Two keys may share the same words, as "drawn" and "gdi-flush"
// do, so a key cannot be found back from its words. A new way of timing needs a row here to get
// words of its own.
constexpr OnsetWords kOnsetWords[] = {
    {"x11-property",
     {"the square timed by the X server's stamp of its drawing", "kvadrat po metke X-servera o ego risovanii",
      "kvadratas pagal X serverio piešimo žymą", "kvadratas pagal X serverio piesimo zyma"}},
    {"wm-presentation",
     {"the square timed by the window manager's report of showing it",
      "kvadrat po otcetu okonnogo menedzhera o pokaze", "kvadratas pagal langų tvarkyklės pranešimą apie rodymą",
      "kvadratas pagal langu tvarkykles pranesima apie rodyma"}},
    {"wm-drawn",
     {"the square timed by the window manager's report of drawing it",
      "kvadrat po otcetu okonnogo menedzhera o risovanii", "kvadratas pagal langų tvarkyklės pranešimą apie piešimą",
      "kvadratas pagal langu tvarkykles pranesima apie piesima"}},
    {"x11-damage",
     {"the square timed by the X server's stamp of the screen's change",
      "kvadrat po metke X-servera ob izmenenii ekrana", "kvadratas pagal X serverio ekrano pokyčio žymą",
      "kvadratas pagal X serverio ekrano pokycio zyma"}},
    {"wm-frame-drawn",
     {"the square timed by the arrival of the window manager's report",
      "kvadrat po prihodu otceta okonnogo menedzhera", "kvadratas pagal langų tvarkyklės pranešimo atėjimą",
      "kvadratas pagal langu tvarkykles pranesimo atejima"}},
    {"wayland-presentation",
     {"the square timed by the compositor's report of showing it", "kvadrat po otcetu kompozitora o pokaze",
      "kvadratas pagal kompozitoriaus pranešimą apie rodymą", "kvadratas pagal kompozitoriaus pranesima apie rodyma"}},
    {"drawn",
     {"the square timed by the end of its drawing", "kvadrat po koncu risovanija", "kvadratas pagal piešimo pabaigą",
      "kvadratas pagal piesimo pabaiga"}},
    {"gdi-flush",
     {"the square timed by the end of its drawing", "kvadrat po koncu risovanija", "kvadratas pagal piešimo pabaigą",
      "kvadratas pagal piesimo pabaiga"}},
    {"dwm-vblank",
     {"the square timed by the screen refresh after the desktop composed it",
      "kvadrat po obnovleniju ekrana posle kompozicii", "kvadratas pagal ekrano atnaujinimą po komponavimo",
      "kvadratas pagal ekrano atnaujinima po komponavimo"}},
    {"dwm-flush",
     {"the square timed by the desktop's composing of it", "kvadrat po kompozicii rabocego stola",
      "kvadratas pagal darbalaukio komponavimą", "kvadratas pagal darbalaukio komponavima"}},
};
// The wording for a method that has no row in kOnsetWords: it quotes the name itself, so "abc"
// gives: the square timed by "abc".
constexpr LangText kOnsetOther = {"the square timed by \"%s\"", "kvadrat po \"%s\"", "kvadratas pagal \"%s\"",
                                  "kvadratas pagal \"%s\""};
// Stands in the same place of the sentence as kPressesHandled, so one of the two is used, not
// both.
constexpr LangText kPressesStamped = {"presses stamped by the desktop", "nazhatija s metkoj sistemy",
                                      "paspaudimai su sistemos žyma", "paspaudimai su sistemos zyma"};
// The time at which the program received a press is later than the press itself, which is why this
// case is told apart from kPressesStamped.
constexpr LangText kPressesHandled = {"presses timed when the program got them", "nazhatija po vremeni ih polucenija",
                                      "paspaudimai pagal jų gavimo laiką", "paspaudimai pagal ju gavimo laika"};
// The step is passed as finished text, not as a number, so the caller decides how many decimals it
// gets: "1" and "0.25" both fit.
constexpr LangText kStep = {"times to %s ms", "vremena s tocnost'ju %s ms", "laikai %s ms tikslumu",
                            "laikai %s ms tikslumu"};
// One decimal is kept, so a refresh of 16.667 ms reads "16.7 ms".
constexpr LangText kRefresh = {"screen refresh %.1f ms", "obnovlenie ekrana %.1f ms", "ekrano atnaujinimas %.1f ms",
                               "ekrano atnaujinimas %.1f ms"};
// "<n> of <m> times rest on a guess: <why>."
constexpr LangText kGuessed = {"%d of %d times rest on a guess: %s.", "%d iz %d vremen - lish' ocenka: %s.",
                               "%d iš %d laikų tik apytikriai: %s.", "%d is %d laiku tik apytikriai: %s."};
// Why, by Guess (from NoReport on).
constexpr LangText kGuessWhy[] = {
    {"the desktop did not say when the square was shown", "sistema ne soobscila, kogda pokazan kvadrat",
     "sistema nepranešė, kada parodytas kvadratas", "sistema nepranese, kada parodytas kvadratas"},
    {"the window manager's report may have come late", "otcet okonnogo menedzhera mog opozdat'",
     "langų tvarkyklės pranešimas galėjo vėluoti", "langu tvarkykles pranesimas galejo veluoti"},
    {"the compositor only estimated when the square was shown", "kompozitor lish' ocenil, kogda pokazan kvadrat",
     "kompozitorius tik įvertino, kada parodytas kvadratas", "kompozitorius tik ivertino, kada parodytas kvadratas"},
    {"the compositor shows the picture later than it is drawn and does not say when",
     "kompozitor pokazyvaet kartinku pozzhe i ne soobscaet kogda", "kompozitorius rodo vaizdą vėliau ir nepraneša kada",
     "kompozitorius rodo vaizda veliau ir nepranesa kada"},
    {"some presses came without the desktop's stamp", "nekotorye nazhatija prishli bez metki sistemy",
     "kai kurie paspaudimai atėjo be sistemos žymos", "kai kurie paspaudimai atejo be sistemos zymos"},
};
// The words of kExportButton without the & of its access key; the two should be changed together.
constexpr LangText kExport = {"Export CSV...", "Eksport CSV...", "Eksportuoti CSV...", "Eksportuoti CSV..."};
// Likewise the plain form of kCloseButton.
constexpr LangText kClose = {"Close", "Zakrqt'", "Uždaryti", "Uzdaryti"};
// The window's controls, each with its access key (after the &).
constexpr LangText kModeButton[4] = {{"Mode &A", "Rejqm &A", "Režimas &A", "Rezimas &A"},
                                     {"Mode &B", "Rejqm &B", "Režimas &B", "Rezimas &B"},
                                     {"Mode &C", "Rejqm &C", "Režimas &C", "Rezimas &C"},
                                     {"&PVT", "&PVT", "&PVT", "&PVT"}};
// Within one language the letters after the & differ across the window's buttons and labels, those
// further down included. A new control needs a letter that is still free in each of the four
// strings.
constexpr LangText kExportButton = {"&Export CSV...", "&Eksport CSV...", "&Eksportuoti CSV...",
                                    "&Eksportuoti CSV..."};
// The English key is L, as C already belongs to Mode C.
constexpr LangText kCloseButton = {"C&lose", "&Zakrqt'", "&Uždaryti", "&Uzdaryti"};
// The count comes first and the file's name second in every form and language. The count is used
// twice, to choose the row and to fill %d.
constexpr CountedText kExported = {
    {"%d answer written to %s.", "%d atvet zapisan v %s.", "%d atsakymas įrašytas į %s.", "%d atsakymas irasytas i %s."},
    {"%d answers written to %s.", "%d atveta zapisano v %s.", "%d atsakymai įrašyti į %s.", "%d atsakymai irasyti i %s."},
    {"%d answers written to %s.", "%d atvetov zapisano v %s.", "%d atsakymų įrašyta į %s.",
     "%d atsakymu irasyta i %s."}};
// Asked before an export replaces a file of that name (%s), with its two answers.
constexpr LangText kReplace = {"%s exists already. Replace it?", "%s uzhe est'. Zamenit' ego?",
                               "%s jau yra. Pakeisti jį?", "%s jau yra. Pakeisti ji?"};
// This question has its own pair of keys, which need only differ from kReplaceNo's: R and C in
// English, Z and O in Russian, P and A in Lithuanian.
constexpr LangText kReplaceYes = {"&Replace", "&Zamenit'", "&Pakeisti", "&Pakeisti"};
constexpr LangText kReplaceNo = {"&Cancel", "&Otmena", "&Atšaukti", "&Atsaukti"};
// The window's pages.
constexpr LangText kChartsPage = {"Charts", "Grafiki", "Grafikai", "Grafikai"};
constexpr LangText kMeasuresPage = {"Measures", "Pokazateli", "Rodikliai", "Rodikliai"};
constexpr LangText kSessionsPage = {"Sessions", "Sessii", "Sesijos", "Sesijos"};
// The English key is O and the Russian one R because P is taken by the PVT's button.
constexpr LangText kPeriodLabel = {"Peri&od:", "Pe&riod:", "&Laikotarpis:", "&Laikotarpis:"};
// Which participant of a study the window shows: everyone, or one chosen by label.
constexpr LangText kParticipantLabel = {"Par&ticipant:", "&Utcastnik:", "Daly&vis:", "Daly&vis:"};
// A participant's label is made of letters and digits and could be this very word, so the entry
// should be known by its place and not by its text.
constexpr LangText kAllParticipants = {"everyone", "vse", "visi", "visi"};
constexpr LangText kSessionAnswers = {"Answers of the session:", "Otvetq sessii:", "Sesijos atsakymai:",
                                      "Sesijos atsakymai:"};
// Shares its access key with kIncludeSession in each language (I, I, S, S), so the key stays the
// same whichever of the two a session's mark calls for.
constexpr LangText kExcludeSession = {"Exclude sess&ion", "Iskljucit' sess&iju", "Neįskaityti &sesijos",
                                      "Neiskaityti &sesijos"};
// The Lithuanian noun changes its ending with the verb ("sesijos" when excluding, "sesiją" when
// including), so the two texts cannot be built from a common noun.
constexpr LangText kIncludeSession = {"Include sess&ion", "Ucitqvat' sess&iju", "Įskaityti &sesiją",
                                      "Iskaityti &sesija"};
// Keyed apart from the session's text, as both can be wanted on one page: R, J, R, R here and in
// kIncludeSeries.
constexpr LangText kExcludeSeries = {"Exclude se&ries", "Iskljucit' seri&ju", "Neįskaityti se&rijos",
                                     "Neiskaityti se&rijos"};
constexpr LangText kIncludeSeries = {"Include se&ries", "Ucitqvat' seri&ju", "Įskaityti se&riją",
                                     "Iskaityti se&rija"};
// For a mark that Reader::Exclude could not store. It has no % places, so it can be shown as it
// stands.
constexpr LangText kExcludeFailed = {"Could not mark it: the history is in use or cannot be written.",
                                     "Ne udalos' otmetit': istorija zanjata ili ne zapisqvaetsja.",
                                     "Nepavyko pažymėti: istorija užimta arba neįrašoma.",
                                     "Nepavyko pazymeti: istorija uzimta arba neirasoma."};
// The key is D, since E is already that of kExportButton in all four strings.
constexpr LangText kBidsButton = {"Export BI&DS...", "Eksport BI&DS...", "Eksportuoti BI&DS...",
                                  "Eksportuoti BI&DS..."};
constexpr LangText kBidsFolder = {"Folder for the BIDS dataset", "Papka dlja nabora BIDS", "Aplankas BIDS rinkiniui",
                                  "Aplankas BIDS rinkiniui"};
// Asked once, the first time a BIDS dataset is written from the window.
constexpr LangText kParticipantAsk = {"The participant's label in the dataset (letters and digits):",
                                      "Metka uchastnika v nabore (bukvq i tsifrq):",
                                      "Dalyvio žyma rinkinyje (raidės ir skaitmenys):",
                                      "Dalyvio zyma rinkinyje (raides ir skaitmenys):"};
constexpr LangText kParticipantTitle = {"Participant", "Uchastnik", "Dalyvis", "Dalyvis"};
// Count first, dataset second, with the same three rows as kExported; the two are separate because
// the noun for the dataset stands inside the sentence.
constexpr CountedText kBidsWritten = {
    {"%d answer written to the BIDS dataset %s.", "%d atvet zapisan v nabor BIDS %s.",
     "%d atsakymas įrašytas į BIDS rinkinį %s.", "%d atsakymas irasytas i BIDS rinkini %s."},
    {"%d answers written to the BIDS dataset %s.", "%d atveta zapisano v nabor BIDS %s.",
     "%d atsakymai įrašyti į BIDS rinkinį %s.", "%d atsakymai irasyti i BIDS rinkini %s."},
    {"%d answers written to the BIDS dataset %s.", "%d atvetov zapisano v nabor BIDS %s.",
     "%d atsakymų įrašyta į BIDS rinkinį %s.", "%d atsakymu irasyta i BIDS rinkini %s."}};
// Takes only the name of what could not be written, with no count, so one form per language is
// enough.
constexpr LangText kExportFailed = {"Could not write %s.", "Ne udalos' zapisat' %s.", "Nepavyko įrašyti %s.",
                                    "Nepavyko irasyti %s."};
}  // namespace text

}  // namespace history
