// Validators and the Validation dialog's logic, without a window.
#include <gtest/gtest.h>

#include "text/Format.h"

#include <climits>

#include "validation/Blake2b.h"
#include "validation/ValidatorDigest.h"
#include "support/Session.h"
#include "text/RecordsText.h"

// The digest is pinned first by fixed numbers and over many records, and Blake2b under it by
// itself, so a failure shows which layer changed. The dialog tests then go through a Session:
// OpenDialog fills in the document, shows the dialog with an optional user action and returns the
// last state the simulated platform kept. What a test varies, such as the volume number or a
// session record, is set before that call.
TEST(Validation, DigestIsFixedForKnownPairs)
{
    // Caught here: a change of the key, the byte order or the rounding. The values
    // were computed apart from the program: keyed BLAKE2b-64 (Python's hashlib) of
    // the record in tenths (int64) and the volume (uint32), both little-endian.
    struct Case {
        double record;
        std::int32_t volume;
        int validator;
    };
    const Case cases[] = {
        {180.3, 1515917086, 1668215874},
        {245.0, 1, 1774452211},
        {0.1, INT_MAX, 149374880},
        {2503.7, 42, 1333519626},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidatorDigest(c.record, c.volume), c.validator) << c.record << " " << c.volume;
}

// The digest under the validators, against values computed apart from the program
// (RFC 7693's "abc", and Python's hashlib.blake2b): block edges, keys, lengths.
TEST(Validation, Blake2bGivesTheReferenceDigests)
{
    // Both strings count up from byte 0, so they hold a null and have to be passed with their
    // size. 64 bytes is the longest key BLAKE2b takes.
    std::string key64, bytes255;
    for (int i = 0; i < 64; ++i)
        key64 += static_cast<char>(i);
    for (int i = 0; i < 255; ++i)
        bytes255 += static_cast<char>(i);
    struct Case {
        std::string data, key;
        std::size_t length;
        const char* hex;
    };
    // Of the data, 128 bytes fill one block exactly, 129 spill one byte into a second, and 255
    // leave the second a byte short. The digest length is part of the hash's starting state, so a
    // short digest is not the beginning of a longer one and needs a reference value of its own.
    const Case cases[] = {
        {"abc", "", 64,
         "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
        {"", key64, 64,
         "10ebb67700b1868efb4417987acf4690ae9d972fb7a590c2f02871799aaa4786b5e996e8f0f4eb981fc214b005f42d2ff4233499391653df7aefcbc13fc51568"},
        {bytes255, key64, 64,
         "142709d62e28fcccd0af97fad0f8465b971e82201dc51070faa0372aa43e92484be1c1e73ba10906d5d1853db6a4106e0a7bf9800d373d6dee2d46d62ef2a461"},
        {bytes255.substr(0, 128), std::string(32, 'k'), 8, "f199b302b2eea614"},  // one whole block
        {bytes255.substr(0, 129), "", 20, "a7bf25f1599102ab631e3052e8303a2c097d1a7e"},
        {"kbr", "x", 1, "3a"},
    };
    for (const Case& c : cases) {
        std::uint8_t out[64];
        Blake2b(out, c.length, c.data.data(), c.data.size(), c.key.data(), c.key.size());
        std::string hex;
        for (std::size_t i = 0; i < c.length; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", out[i]);
            hex += two;
        }
        EXPECT_EQ(hex, c.hex) << c.data.size() << " bytes, key " << c.key.size() << ", out " << c.length;
    }
}

TEST(Validation, DigestIsPositiveAndFollowsBothInputs)
{
    // Runs from 0.1 to 2999.6; the step of 7 shares no factor with 10, so the last digit takes all
    // ten values.
    for (int tenths = 1; tenths < 30000; tenths += 7) {
        const double record = tenths / 10.0;
        const int v = ValidatorDigest(record, 12345);
        ASSERT_GT(v, 0) << record;
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.1f", record);
        // A user copies the record as text with one decimal, so that text has to lead back to the
        // same digest as the number it was printed from.
        EXPECT_EQ(ValidatorDigest(AtoF(shown), 12345), v) << "the record read back from " << shown;
    }
    EXPECT_EQ(ValidatorDigest(180.3, 777), ValidatorDigest(AtoF("180.3"), 777));
    // One step in either input changes the number for these pairs. Digests can collide in
    // principle, so this is no promise for others.
    EXPECT_NE(ValidatorDigest(180.3, 777), ValidatorDigest(180.3, 778));
    EXPECT_NE(ValidatorDigest(180.3, 777), ValidatorDigest(180.4, 777));
}

namespace {

// Opens the dialog in a session with these all-time records and language; the
// user's actions run while it is open.
ValidationLogic OpenDialog(Session& s, std::array<double, 3> records, char language,
                           std::function<void(ValidationLogic&)> user = {})
{
    s.doc.m_dTotalRecord = records;
    s.doc.m_chLanguage = language;
    s.sim.onValidationDialog = std::move(user);
    s.view.ShowValidationDialog();
    // Returned as a copy, with whatever the user's actions left in the fields; back() picks the
    // latest opening when a test opens the dialog twice.
    return s.sim.validationShown.back();
}

// Copies the shown fields into the check fields as text, so the check has to read them back. The
// volume is common to the modes; mode, 0 to 2, picks a record with its own validator.
void CopyTriple(ValidationLogic& f, int mode)
{
    f.m_strCheckHdVol = f.m_strHdVol;
    f.m_strCheckRecord = f.m_strRecord[mode];
    f.m_strCheckValidator = f.m_strValidator[mode];
}

}  // namespace

TEST(Validation, DialogShowsTheUsersOwnDataInItsLanguage)
{
    struct Case {
        char language;
        const char *ideaTitle, *dataTitle, *checkTitle, *letter;
    };
    // T shares its texts with L, and Q, which has none of its own, gets those of E.
    const Case cases[] = {
        {'E', "  idea", "      your data", "   true or false?", "    E"},
        {'R', " ideya", "   tvayi danqe", "   pravda ili loj?", "    R"},
        {'L', "  ideja", " tavo duomenys", "  tiesa ar melas?", "    L"},
        {'T', "  ideja", " tavo duomenys", "  tiesa ar melas?", "    T"},
        {'Q', "  idea", "      your data", "   true or false?", "    E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Session s;
        s.sim.volumeNumber = 0xDEADBEEF;  // negative as a signed number
        const ValidationLogic f = OpenDialog(s, {180.3, 0.0, 256.75}, c.language);
        EXPECT_EQ(f.m_strIdeaTitle, c.ideaTitle);
        EXPECT_EQ(f.m_strDataTitle, c.dataTitle);
        EXPECT_EQ(f.m_strCheckTitle, c.checkTitle);
        EXPECT_EQ(f.m_strLanguage, c.letter);
        // 0xDEADBEEF as a signed number is -559038737; the dialog drops the sign and shows
        // 559038737, in hex 21524111.
        const std::int32_t volume = -static_cast<std::int32_t>(0xDEADBEEFu);
        EXPECT_EQ(s.doc.m_nHdVol, volume);
        EXPECT_EQ(f.m_strHdVol, std::to_string(volume));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(volume));
        EXPECT_EQ(f.m_strHdVolHex, hex);
        // 256.75 lies exactly between two tenths and is shown as 256.8.
        EXPECT_EQ(f.m_strRecord, (std::array<std::string, 3>{"180.3", "0.0", "256.8"}));
        EXPECT_EQ(f.m_strValidator[0], std::to_string(ValidatorDigest(180.3, volume)));
        EXPECT_EQ(f.m_strValidator[1], "0") << "no record, no validator";
        EXPECT_TRUE(f.m_strAnswer.empty());
    }
}

// The dialog shows the all-time records as the records file holds them; a record of
// this session that beats one of them is named under the check, with when it
// becomes the total record (its fields stay as the file has them).
TEST(Validation, ASessionsBetterRecordIsNamedUnderTheFields)
{
    struct Case {
        const char* what;
        std::array<double, 3> total, session;
        char language;
        std::string note;
    };
    // A smaller record is better and 0.0 means none. In the last case A is named because 248.7
    // beats 250.0, B is not because 390.0 is worse than 380.0, and C is because it had no total
    // record.
    const Case cases[] = {
        {"no session record", {250.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 'E', ""},
        {"a worse one", {250.0, 0.0, 0.0}, {260.4, 0.0, 0.0}, 'E', ""},
        {"a first record", {0.0, 0.0, 0.0}, {277.1, 0.0, 0.0}, 'E',
         "This session's better record (A 277.1) becomes the total record, with its validator, when the program "
         "ends."},
        {"two modes", {250.0, 380.0, 0.0}, {248.7, 390.0, 402.0}, 'T',
         "Sios sesijos geresnis rezultatas (A 248.7, C 402.0) taps absoliuciu rekordu su validatoriumi, kai "
         "programa bus uzdaryta."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.doc.m_dSessionRecord = c.session;
        const ValidationLogic f = OpenDialog(s, c.total, c.language);
        EXPECT_EQ(f.m_strSessionRecords, c.note);
        EXPECT_EQ(f.m_strRecord[0], Format("%.1f", c.total[0])) << "the file's record, as it holds it";
    }
}

TEST(Validation, VerifyJudgesACopiedTriple)
{
    struct Case {
        char language;
        std::function<void(ValidationLogic&)> edit;
        const char* answer;
    };
    // The validator fits, does not fit, or there is nothing to judge. The dashes stand for an
    // empty validator, a record of 0, a volume that is no number or one beyond 32 bits. Text after
    // a readable record is passed over, so "180.3 ms" still counts as 180.3.
    const Case cases[] = {
        {'E', [](ValidationLogic&) {}, "TRUE"},
        {'R', [](ValidationLogic&) {}, "PRAVDA"},
        {'L', [](ValidationLogic&) {}, "TIESA"},
        {'T', [](ValidationLogic&) {}, "TIESA"},
        {'E', [](ValidationLogic& f) { f.m_strCheckValidator = "12345"; }, "FALSE"},
        {'R', [](ValidationLogic& f) { f.m_strCheckValidator = "12345"; }, "LOJ"},
        {'L', [](ValidationLogic& f) { f.m_strCheckRecord = "180.4"; }, "MELAS"},
        {'E', [](ValidationLogic& f) { f.m_strCheckValidator.clear(); }, "-- -- --"},
        {'E', [](ValidationLogic& f) { f.m_strCheckRecord = "0"; }, "-- -- --"},
        {'E', [](ValidationLogic& f) { f.m_strCheckHdVol = "abc"; }, "-- -- --"},
        {'E', [](ValidationLogic& f) { f.m_strCheckHdVol = "99999999999"; }, "-- -- --"},
        {'E', [](ValidationLogic& f) { f.m_strCheckRecord = "180.3 ms"; }, "TRUE"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        Session s;
        const ValidationLogic f = OpenDialog(s, {180.3, 250.0, 0.0}, c.language, [&](ValidationLogic& form) {
            // The copy comes first, so an edit spoils one field of a triple that would otherwise
            // pass, and OnVerify then judges the result.
            CopyTriple(form, 0);
            c.edit(form);
            form.OnVerify(s.sim);
        });
        EXPECT_EQ(f.m_strAnswer, c.answer);
        // Verifying pauses once, whatever the answer, and opening the dialog adds no pause of its
        // own.
        EXPECT_EQ(s.sim.sleeps, std::vector<std::uint32_t>{100});
    }
}

TEST(Validation, UnreadableVolumeLeavesTheFieldsEmptyAndKeepsTheLastNumber)
{
    Session s;
    s.sim.volumeNumber = 777;
    OpenDialog(s, {180.3, 0.0, 0.0}, 'E');
    s.sim.volumeNumber.reset();
    // This has to be the same session: the 777 of the last good reading is kept in its document,
    // and the validator is still made from it.
    const ValidationLogic f = OpenDialog(s, {180.3, 0.0, 0.0}, 'E');
    EXPECT_FALSE(s.doc.m_bHdVolRead);
    EXPECT_TRUE(f.m_strHdVol.empty());
    EXPECT_TRUE(f.m_strHdVolHex.empty());
    EXPECT_EQ(f.m_strValidator[0], std::to_string(ValidatorDigest(180.3, 777)));
}

TEST(Validation, MostNegativeVolumeNumberBecomesTheLargest)
{
    Session s;
    // As a signed number this is -2147483648, and 2147483648 is one more than an int can hold, so
    // the result stops at 2147483647 and the reading still succeeds.
    s.sim.volumeNumber = 0x80000000u;
    EXPECT_TRUE(s.view.ReadVolumeNumber());
    EXPECT_EQ(s.doc.m_nHdVol, INT_MAX);
}
