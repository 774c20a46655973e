// The records file on real files in a scratch directory: coding, layout, value
// texts, the majority of three copies, the merge of records and the check marks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "support/ScratchDir.h"
#include "support/Session.h"
#include "view/records/RecordsFile.h"
#include "text/RecordsText.h"

using namespace records;

namespace {

// The seconds of the clock that make a save choose the given shift.
std::int64_t SecondsForShift(int shift)
{
    // Tries one second after another as the seed until the first draw gives the wanted shift: a
    // remainder of 10 gives 2.6 and so shift 2, while 97 to 99 exceed 25 and are capped there. The
    // loop has no other end, so a shift outside 0 to 25 would never return.
    for (std::int64_t s = 1'700'000'000;; ++s) {
        RuntimeRandom random;
        random.Seed(static_cast<std::uint32_t>(s));
        if (static_cast<int>(std::min((random.Next() % 100) * 0.26, 25.0)) == shift)
            return s;
    }
}

// A plain (decoded) records file with the given shift, language and records.
void WritePlainFile(Session& s, int shift, std::array<double, 3> records, char language = 'E')
{
    // The clock must be set before the save, since the seconds decide the shift.
    s.sim.startSeconds = SecondsForShift(shift);
    s.doc.m_chLanguage = language;
    s.doc.m_dTotalRecord = records;
    s.view.WriteRecordsHeader();
    s.view.WriteRecords();
}

// Overwrites ten bytes in place and fills a short text up with zero bytes, so nothing behind the
// slot moves. A text of ten characters or more is cut and leaves no zero at the end.
void PutSlot(std::string& bytes, int pos, const char* text)
{
    char slot[10] = {};
    std::memcpy(slot, text, std::min<size_t>(std::strlen(text), 10));
    bytes.replace(pos, 10, slot, 10);
}

}  // namespace

TEST(RecordsFile, EncodeThenDecodeGivesBackEveryPlainByte)
{
    std::string plain(kFileSize, '\0');
    // The values stop at 118, which leaves room for the key to be added below the 0x80 limit
    // checked further down.
    for (size_t i = 0; i < kFileSize; ++i)
        plain[i] = static_cast<char>(i % 0x77);  // every byte a plain file can hold, at every key digit
    WriteWholeFile(kIniName, plain);
    Session s;
    s.view.CodeRecordsFile("encode");
    const std::string coded = ReadWholeFile(kIniName);
    EXPECT_NE(coded, plain);
    for (char c : coded)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    s.view.CodeRecordsFile("decode");
    EXPECT_EQ(ReadWholeFile(kIniName), plain);
}

TEST(RecordsFile, CodingMakesAnyFileAtLeast295BytesAndLeavesTheRestAlone)
{
    Session s;
    s.view.CodeRecordsFile("decode");
    EXPECT_EQ(ReadWholeFile(kIniName).size(), kFileSize) << "a missing file is created";

    WriteWholeFile(kIniName, "0123456789");
    s.view.CodeRecordsFile("encode");
    EXPECT_EQ(ReadWholeFile(kIniName).size(), kFileSize);

    // 295 + 105 = 400 bytes: only the first 295 are coded, and the tail must neither change nor be
    // cut off.
    const std::string tail(105, 'q');
    WriteWholeFile(kIniName, std::string(kFileSize, 'A') + tail);
    s.view.CodeRecordsFile("encode");
    const std::string after = ReadWholeFile(kIniName);
    ASSERT_EQ(after.size(), 400u);
    EXPECT_EQ(after.substr(kFileSize), tail);
}

TEST(RecordsFile, FieldsStandAtTheShiftedPositions)
{
    // The two ends of the shift's range. At 25 the last check mark begins at 25 + 6 + 19 * 12 =
    // 259 and ends before byte 271, where the closing filler is compared.
    for (int shift : {0, 25}) {
        SCOPED_TRACE(shift);
        Session s;
        // The filler depends on this seed, so it is set before the save and used again below to
        // work out the same numbers.
        s.doc.m_nSeed = 473;
        WritePlainFile(s, shift, {180.3, 0.0, 256.7}, 'L');
        const std::string bytes = ReadWholeFile(kIniName);
        ASSERT_EQ(bytes.size(), kFileSize);
        EXPECT_EQ(s.doc.m_nFileShift, shift);
        EXPECT_EQ(bytes[kShiftLetterPos], kShiftAlphabet[shift]);
        EXPECT_EQ(bytes.substr(shift + 3, 2), "[L");
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ(bytes.substr(shift + 6 + 19 * k, 7), "CONSTAN") << k;
        const char* values[] = {"180.3", "0.", "256.7"};
        // Each record stands in three consecutive slots, hence j / 3. With shift 25, slot 4 starts
        // at 25 + 14 + 76 = 115 and holds the second record, "[0.", followed by zero bytes up to
        // ten.
        for (int j = 0; j < 9; ++j) {
            std::string expected = std::string("[") + values[j / 3];
            expected.resize(10, '\0');
            EXPECT_EQ(bytes.substr(shift + 14 + 19 * j, 10), expected) << j;
        }
        // The filler: three numbers of the seeded generator, last drawn first.
        RuntimeRandom random;
        random.Seed(473);
        // Separate declarations keep the draws in order; calls joined in one expression could be
        // evaluated in another.
        const int r1 = random.Next(), r2 = random.Next(), r3 = random.Next();
        std::string filler = std::to_string(r3) + " B " + std::to_string(r2) + " R " + std::to_string(r1) + " A";
        // Each pass turns n characters into 2n + 5, until there are at least 100.
        while (filler.size() < 100)
            filler = filler + "COBRA" + filler;
        EXPECT_EQ(bytes.substr(0, 3), filler.substr(0, 3));
        // The file's last 24 bytes start at 271 and match the filler from 71: there the filler is
        // laid from byte 200 on.
        EXPECT_EQ(bytes.substr(kFileSize - 24), filler.substr(71, 24));
    }
}

TEST(RecordsFile, ShiftAlphabetHoldsEachCapitalOnce)
{
    // 26 different characters with A the lowest and Z the highest can only be the capitals, one
    // for each shift from 0 to 25.
    const std::set<char> letters(kShiftAlphabet, kShiftAlphabet + 26);
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(*letters.begin(), 'A');
    EXPECT_EQ(*letters.rbegin(), 'Z');
    EXPECT_EQ(kShiftAlphabet[26], ' ');
}

TEST(RecordsFile, ValueTextIsWrittenLikeGcvtWithTenDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers keep their point, and values below 0.1 or with more than ten digits before the
    // point take a three-digit exponent. Rounding comes before that choice: 0.0999999999999 rounds
    // to 0.1 and stays in the plain form.
    const Case cases[] = {
        {180.3, "180.3"},        {0.0, "0."},           {256.7, "256.7"},       {180.0, "180."},
        {245.25, "245.25"},      {1234567.891, "1234567.891"}, {9999999999.0, "9999999999."},
        {0.1, "0.1"},            {0.05, "5.e-002"},     {12345678901.0, "1.23456789e+010"},
        {0.0999999999999, "0.1"}, {-0.05, "-5.e-002"},
        {0.00001, "1.e-005"},    {1.0 / 3.0, "0.3333333333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GcvtText(c.value, 10), c.text) << c.value;
}

TEST(RecordsFile, NumberTextsReadLikeTheRuntime)
{
    struct Case {
        const char* text;
        double f;
        long l;
    };
    // The integer reading stops at the point or the "e", so "1e999" is 1 where the floating one
    // overflows to HUGE_VAL. An integer too large for the type reads as 0.
    const Case cases[] = {
        {"180.3", 180.3, 180},    {"  42abc", 42.0, 42}, {"+7", 7.0, 7},     {"-12.5", -12.5, -12},
        {"", 0.0, 0},             {"abc", 0.0, 0},       {"+-5", 0.0, 0},    {"99999999999", 99999999999.0, 0},
        {"1e999", HUGE_VAL, 1},   {"-1e400", -HUGE_VAL, -1}, {"1e-400", 0.0, 1}, {"2147483647", 2147483647.0, 2147483647},
        // no numbers to the classic runtime
        {"inf", 0.0, 0},          {"nan", 0.0, 0},       {"-infinity", 0.0, 0}, {"0x1p3", 0.0, 0},
        {".5", 0.5, 0},           {"-.5e1", -5.0, 0},    {".e1", 0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtoF(c.text), c.f) << c.text;
        EXPECT_EQ(AtoL(c.text), c.l) << c.text;
    }
}

TEST(RecordsFile, TwoOfThreeCopiesDecideTheRecord)
{
    struct Case {
        const char* copies[3];
        double record;
        bool damaged;
    };
    // 77.5 is the total held before reading, so a row expecting it means that the file changed
    // nothing. Two zeros outvote a record, but three zeros do not erase the total.
    const Case cases[] = {
        {{"[180.3", "[180.3", "[190."}, 180.3, false},
        {{"[190.", "[180.3", "[180.3"}, 180.3, false},
        {{"[0.", "[0.", "[180.3"}, 0.0, false},
        {{"[180.3", "[190.", "[200.1"}, 77.5, true},
        {{"180.3", "180.3", "180.3"}, 77.5, false},  // no "[": nothing read
        {{"[0.", "[0.", "[0."}, 77.5, false},       // all zero: no record stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies[0] << " " << c.copies[1] << " " << c.copies[2]);
        Session s;
        WritePlainFile(s, 5, {0.0, 0.0, 0.0});
        std::string bytes = ReadWholeFile(kIniName);
        for (int copy = 0; copy < 3; ++copy)
            PutSlot(bytes, 5 + 14 + 19 * (3 + copy), c.copies[copy]);  // mode B
        WriteWholeFile(kIniName, bytes);

        // Set only after the file is written, because WritePlainFile puts its own records into the
        // document.
        s.doc.m_dTotalRecord = {11.0, 77.5, 33.0};
        // The header comes first: it finds the shift that places the slots.
        s.view.ReadRecordsHeader();
        s.view.ReadRecords();
        EXPECT_EQ(s.doc.m_dTotalRecord[1], c.record);
        EXPECT_EQ(s.doc.m_bRecordsDamaged, c.damaged);
        EXPECT_EQ(s.doc.m_dTotalRecord[0], 11.0) << "three zero copies leave a record as it was";
    }
}

TEST(RecordsFile, BetterSessionRecordsReplaceTheTotalOnSave)
{
    struct Case {
        double session, total, after;
        bool backup;
    };
    // A lower time is better and 0 stands for no record, so 190 replaces an empty total while a
    // session of 0 never replaces 180.3. The backup is marked as due only where the total changed.
    const Case cases[] = {
        {175.0, 180.3, 175.0, true},
        {185.0, 180.3, 180.3, false},
        {0.0, 180.3, 180.3, false},
        {190.0, 0.0, 190.0, true},
        {0.0, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.session << " vs " << c.total);
        Session s;
        s.doc.m_dSessionRecord = {0.0, 0.0, c.session};
        s.doc.m_dTotalRecord = {0.0, 0.0, c.total};
        s.view.WriteRecordsHeader();
        s.view.WriteRecords();
        EXPECT_EQ(s.doc.m_dTotalRecord[2], c.after);
        EXPECT_EQ(s.doc.m_chBackupState, c.backup ? 'b' : ' ');

        // A second session has to get the value from the file, not from the writer's document.
        Session reader;
        reader.view.ReadRecordsHeader();
        reader.view.ReadRecords();
        EXPECT_EQ(reader.doc.m_dTotalRecord[2], c.after) << "what was written reads back";
    }
}

TEST(RecordsFile, ShiftLetterOutsideTheAlphabetKeepsTheShift)
{
    Session s;
    WritePlainFile(s, 0, {1.0, 2.0, 3.0});
    std::string bytes = ReadWholeFile(kIniName);
    // The space is the alphabet's entry 26, just past the letters, so a search going one too far
    // would take it for a shift of 26.
    bytes[kShiftLetterPos] = ' ';
    WriteWholeFile(kIniName, bytes);
    // Differs from the 0 the save used, which shows that the old shift is kept; the language field
    // then starts at 7 + 3 = 10.
    s.doc.m_nFileShift = 7;
    s.view.ReadRecordsHeader();
    EXPECT_EQ(s.doc.m_nFileShift, 7);
    EXPECT_EQ(s.doc.m_nLanguagePos, 10);
}

TEST(RecordsFile, ChangedCheckMarkBeepsOnceUnlessTheFileWasMissing)
{
    for (bool iniMissing : {false, true}) {
        SCOPED_TRACE(iniMissing);
        Session s;
        WritePlainFile(s, 12, {1.0, 2.0, 3.0}, 'R');
        std::string bytes = ReadWholeFile(kIniName);
        // Marks count from 0, so this is byte 12 + 6 + 76 + 6 = 100.
        bytes[12 + 6 + 19 * 4 + 6] = 'X';  // the last letter of check mark 4
        WriteWholeFile(kIniName, bytes);
        // Differs from the file's 'R', so the last check proves that the language is still read
        // when a mark is bad.
        s.doc.m_chLanguage = 'E';
        s.doc.m_bIniMissing = iniMissing;
        s.view.ReadRecordsHeader();
        EXPECT_EQ(s.doc.m_bRecordsDamaged, !iniMissing);
        EXPECT_EQ(s.sim.beeps.size(), iniMissing ? 0u : 1u);
        EXPECT_EQ(s.doc.m_chLanguage, 'R');
    }
}
