/*
 * Turns answers into CSV rows and reads such rows back, with its own calendar arithmetic for the
 * ISO times. CsvRow and ReadCsv both rest on the column order of kColumns: one writes its fields
 * in that order, the other fetches them by fixed index. ReadRecord splits the text and undoes
 * CsvQuoted, then ParseIso, ToInt and the name parsers check each field. Older exports are
 * prefixes of the present columns, so the number of columns in the header decides which groups of
 * fields are read.
 */
#include "history/Csv.h"

#include <charconv>
#include <cstdio>

namespace history {

namespace {

// New columns go at the end: ReadCsv compares an older header with the first names here and uses
// positions as indices. An added column also needs its field in CsvRow and a new count below.
constexpr const char* kColumns[] = {"id",      "utc",        "local_time", "mode",    "colour",
                                    "verdict", "shown_ms",   "raw_ms",     "wait_ms", "language",
                                    "display_time", "stamp_source", "raw_us", "stamp_resolution_us",
                                    "refresh_us", "presentation_flags", "session", "desktop", "compositor",
                                    "series", "excluded", "test", "practice", "participant", "session_label",
                                    "protocol", "group"};
constexpr std::size_t kColumnCount = std::size(kColumns);
// Exports made before studies end at practice; those made before the PVT, at excluded; those made before series could be
// excluded, at compositor; those made before sessions were kept, at
// presentation_flags; those made before the microseconds were, at stamp_source.
constexpr std::size_t kColumnCountWithoutStudies = kColumnCount - 4;
// With the 27 names above, the accepted widths come out as 27, 23, 21, 19, 16 and 12.
constexpr std::size_t kColumnCountWithoutPvt = kColumnCountWithoutStudies - 2;
constexpr std::size_t kColumnCountWithoutExclusion = kColumnCountWithoutPvt - 2;
constexpr std::size_t kColumnCountWithoutSessions = kColumnCountWithoutExclusion - 3;
constexpr std::size_t kColumnCountInMilliseconds = kColumnCountWithoutSessions - 4;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is taken to begin in March, so the leap day falls at its end and the month lengths
    // before it follow one formula. January and February thus belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted first to round down to its
    // 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the count at 1970-01-01. That date becomes year 1969,
    // era 4, year 369 of the era, day 306: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that a plain division by 365 gives the year of the
    // era, 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February, and the year goes up by
    // one for them. Day 306 gives month 10, hence January 1.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

// Rounds down where plain division truncates, which moments before 1970 need: -1 ms over a day's
// length gives -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::string IsoTime(std::int64_t millis)
{
    const std::int64_t days = FloorDiv(millis, 86'400'000);
    // Never negative, thanks to FloorDiv: for millis = -1, days is -1 and this is 86399999, which
    // prints as 1969-12-31T23:59:59.999.
    const std::int64_t inDay = millis - days * 86'400'000;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<long long>(y), m, d,
                  static_cast<int>(inDay / 3'600'000), static_cast<int>(inDay / 60'000 % 60),
                  static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    return text;
}

// "YYYY-MM-DDTHH:MM:SS.mmm" followed by "Z" or "+HH:MM"/"-HH:MM".
bool ParseIso(const std::string& text, std::int64_t* localMillis, int* offsetMinutes)
{
    int y, mo, d, h, mi, s, ms, n = 0;
    // The %n count is not among the seven conversions. Demanding 23 characters refuses shortened
    // fields such as a one-digit month, and makes the substr below start right at the zone.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%n", &y, &mo, &d, &h, &mi, &s, &ms, &n) != 7 || n != 23)
        return false;
    *localMillis = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86'400'000 +
                   ((h * 60LL + mi) * 60 + s) * 1000 + ms;
    // The first result is the wall-clock time counted as if it were UTC; the zone is handed back
    // apart and not subtracted.
    const std::string zone = text.substr(23);
    if (zone == "Z") {
        *offsetMinutes = 0;
        return true;
    }
    // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    int oh, om, m = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') ||
        std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &oh, &om, &m) != 2 || m != 5)
        return false;
    *offsetMinutes = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
    return true;
}


// Negative stands for no value and leaves the field blank, while 0 is written as a number.
// ToIntOrNone turns the blank back into -1.
std::string NumberOrEmpty(int value)
{
    return value < 0 ? std::string() : std::to_string(value);
}

// The fields of one record; a quoted field may hold line breaks.
bool ReadRecord(std::istream& in, std::vector<std::string>* fields)
{
    // Works through the stream a character at a time, because a line break may belong to a quoted
    // field. False means the end was reached with nothing read; an empty line is a record of one
    // empty field.
    fields->clear();
    std::string field;
    bool quoted = false, any = false;
    for (char c; in.get(c);) {
        any = true;
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one, and a single quote closes the field. So "b
                // ""c""" is read as b "c".
                if (in.peek() == '"') {
                    in.get();
                    field += '"';
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields->push_back(std::move(field));
            // A moved-from string has no stated content, so it is emptied before the next field.
            field.clear();
        } else if (c == '\n') {
            fields->push_back(std::move(field));
            // A carriage return outside quotes is dropped, so files with CRLF line ends read the
            // same; inside quotes it is kept.
            return true;
        } else if (c != '\r') {
            field += c;
        }
    }
    // A last line without a newline still counts as a record.
    if (any)
        fields->push_back(std::move(field));
    return any;
}

bool ToInt(const std::string& text, std::int64_t* value)
{
    // The whole text must be the number: an empty text, blanks, a leading plus, trailing
    // characters or a value beyond 64 bits all give false.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ToIntOrNone(const std::string& text, int* value)
{
    std::int64_t v = -1;
    if (!text.empty() && !ToInt(text, &v))
        return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

std::string CsvQuoted(const std::string& field)
{
    // A field without these characters, an empty one included, goes out as it is. Otherwise a"b
    // becomes "a""b", the form ReadRecord undoes.
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}


std::string IsoUtc(std::int64_t utcMillis)
{
    return IsoTime(utcMillis) + "Z";
}

std::string IsoLocal(std::int64_t utcMillis, int offsetMinutes)
{
    // The sign is written apart from the size, since -30 / 60 is 0 and would lose it: -30 gives
    // "-00:30".
    const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return IsoTime(utcMillis + offsetMinutes * 60'000LL) + zone;
}

std::string CsvHeader()
{
    std::string line;
    // An empty line marks the first column, which works because the first name is not empty;
    // CsvRow relies likewise on the id.
    for (const char* column : kColumns)
        line += (line.empty() ? "" : ",") + std::string(column);
    return line + "\n";
}

std::string CsvRow(const StoredAnswer& row)
{
    // The fields must stand in the order of kColumns. The time step goes out only with a time in
    // microseconds, ids and groups of 0 are left blank, and practice is filled for PVT trials
    // alone.
    const Answer& a = row.answer;
    const std::string fields[] = {
        std::to_string(row.id),
        IsoUtc(a.utcMillis),
        IsoLocal(a.utcMillis, a.utcOffsetMinutes),
        NameOf(a.mode),
        a.colour,
        VerdictName(a.verdict),
        NumberOrEmpty(a.shownMs),
        NumberOrEmpty(a.rawMs),
        std::to_string(a.waitMs),
        std::string(1, a.language),
        a.displayTime,
        a.stampSource,
        a.rawUs >= 0 ? std::to_string(a.rawUs) : std::string(),
        a.rawUs >= 0 ? std::to_string(a.resolutionUs) : std::string(),
        a.refreshUs > 0 ? std::to_string(a.refreshUs) : std::string(),
        a.presentationFlags,
        row.session.id > 0 ? std::to_string(row.session.id) : std::string(),
        row.session.desktop,
        row.session.compositor,
        row.series > 0 ? std::to_string(row.series) : std::string(),
        row.excluded ? "1" : "0",
        a.test,
        a.mode == Mode::Pvt ? (a.practice ? "1" : "0") : "",
        row.session.participant,
        row.session.label,
        row.session.protocol,
        row.session.group > 0 ? std::to_string(row.session.group) : std::string(),
    };
    std::string line;
    for (const auto& field : fields)
        line += (line.empty() ? "" : ",") + CsvQuoted(field);
    return line + "\n";
}

// Appends to rows without clearing it, and rows read before a bad one stay there when the result
// is false. What has no column, such as the session's identity and values or seriesExcluded, keeps
// its default.
bool ReadCsv(std::istream& in, std::vector<StoredAnswer>* rows)
{
    std::vector<std::string> fields;
    if (!ReadRecord(in, &fields) ||
        (fields.size() != kColumnCount && fields.size() != kColumnCountWithoutStudies &&
         fields.size() != kColumnCountWithoutPvt &&
         fields.size() != kColumnCountWithoutExclusion &&
         fields.size() != kColumnCountWithoutSessions && fields.size() != kColumnCountInMilliseconds))
        return false;
    // The header's width holds for the whole file: each row must have as many fields, and the
    // groups below are chosen by it.
    const std::size_t columns = fields.size();
    for (std::size_t i = 0; i < columns; ++i)
        if (fields[i] != kColumns[i])
            return false;
    while (ReadRecord(in, &fields)) {
        if (fields.size() != columns)
            return false;
        // A fresh row each time, so columns the file lacks leave defaults and not the values of
        // the row before.
        StoredAnswer row;
        Answer& a = row.answer;
        std::int64_t utc, local, wait;
        int utcOffset, offset;
        // The two times must name the same moment: 14:03 UTC and 16:03+02:00 differ by 7200000 ms,
        // which is 120 * 60000.
        if (!ToInt(fields[0], &row.id) || !ParseIso(fields[1], &utc, &utcOffset) || utcOffset != 0 ||
            !ParseIso(fields[2], &local, &offset) || local - utc != offset * 60'000LL)
            return false;
        a.utcMillis = utc;
        a.utcOffsetMinutes = offset;
        const std::optional<Mode> mode = ModeOfName(fields[3]);
        if (!mode)
            return false;
        a.mode = *mode;
        a.colour = fields[4];
        if (!ParseVerdict(fields[5], &a.verdict) || !ToIntOrNone(fields[6], &a.shownMs) ||
            !ToIntOrNone(fields[7], &a.rawMs) || !ToInt(fields[8], &wait) || fields[9].size() != 1)
            return false;
        a.waitMs = static_cast<int>(wait);
        a.language = fields[9][0];
        a.displayTime = fields[10];
        a.stampSource = fields[11];
        // Stands in where the file has no microseconds or the field is blank: 215 ms becomes
        // 215000, with the default step of 1000. A filled raw_us replaces it below.
        a.rawUs = a.rawMs >= 0 ? a.rawMs * 1000LL : -1;
        const bool fine = columns >= kColumnCountWithoutSessions;
        if (fine && !fields[12].empty()) {
            std::int64_t resolution = 0;
            if (!ToInt(fields[12], &a.rawUs) || !ToInt(fields[13], &resolution) || resolution < 1)
                return false;
            a.resolutionUs = static_cast<int>(resolution);
        }
        if (fine) {
            // The range is checked while the value is still 64 bits wide, before it is narrowed to
            // int. A blank leaves 0, meaning the interval was not said.
            std::int64_t refresh = 0;
            if (!fields[14].empty() && (!ToInt(fields[14], &refresh) || refresh < 1 || refresh > 1'000'000))
                return false;
            a.refreshUs = static_cast<int>(refresh);
            a.presentationFlags = fields[15];
        }
        if (columns >= kColumnCountWithoutExclusion) {
            // A blank id leaves 0, a session not known; a written one must be at least 1.
            if (!fields[16].empty() && (!ToInt(fields[16], &row.session.id) || row.session.id < 1))
                return false;
            row.session.desktop = fields[17];
            row.session.compositor = fields[18];
        }
        if (columns >= kColumnCountWithoutPvt) {
            if ((!fields[19].empty() && (!ToInt(fields[19], &row.series) || row.series < 1)) ||
                (fields[20] != "0" && fields[20] != "1"))
                return false;
            row.excluded = fields[20] == "1";
        }
        if (columns >= kColumnCountWithoutStudies) {
            if (!fields[22].empty() && fields[22] != "0" && fields[22] != "1")
                return false;
            a.test = fields[21];
            // A blank, as CsvRow writes for modes other than the PVT, reads as false.
            a.practice = fields[22] == "1";
        }
        if (columns == kColumnCount) {
            std::int64_t group = 0;
            if (!fields[26].empty() && (!ToInt(fields[26], &group) || group < 1 || group > 999))
                return false;
            row.session.participant = fields[23];
            row.session.label = fields[24];
            row.session.protocol = fields[25];
            row.session.group = static_cast<int>(group);
        }
        rows->push_back(std::move(row));
    }
    // Reached only at the end of the input, so a file with just a header is valid and adds no
    // rows.
    return true;
}

}  // namespace history
