#include "history/chart/ChartModel.h"

#include "pvt/Pvt.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>

#include "history/Csv.h"
#include "text/Format.h"

namespace history::chart {

int PickedBy(PickKey key, int selected, int count)
{
    const int at = selected < 0 ? count : selected;
    switch (key) {
    case PickKey::Left: return selected < 0 ? count - 1 : at - 1;
    case PickKey::Right: return selected < 0 ? count - 1 : at + 1;
    case PickKey::PageUp: return at - 10;
    case PickKey::PageDown: return at + 10;
    case PickKey::Home: return 0;
    case PickKey::End: return count - 1;
    }
    return selected;
}

Rgb InkColour(Ink ink, Rgb back, Rgb fore, bool dark)
{
    // A colour between a and b: t = 0 gives a, 1 gives b.
    const auto mix = [](Rgb a, Rgb b, double t) {
        const auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
    };
    const Rgb line = dark ? Rgb{110, 170, 255} : Rgb{25, 95, 200};
    switch (ink) {
    case Ink::Text: return fore;
    case Ink::Muted: return mix(back, fore, 0.6);
    case Ink::Grid: return mix(back, fore, 0.18);
    case Ink::Line: return line;
    case Ink::Band: return mix(back, line, 0.35);
    case Ink::Record: return dark ? Rgb{255, 120, 110} : Rgb{200, 40, 40};
    case Ink::Recent: return dark ? Rgb{255, 180, 70} : Rgb{230, 125, 0};
    case Ink::AllTime: return mix(back, line, 0.55);
    case Ink::Focus: return fore;
    }
    return fore;
}

namespace {

constexpr double kPad = 10.0;
// The lines of text the two charts take at least, below which the texts about the
// times give way.
constexpr double kMinimumChartsLines = 10.0;

// Round steps for an axis over span with about n of them.
double NiceStep(double span, int n)
{
    const double raw = std::max(span, 1e-9) / std::max(1, n);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (raw <= f * magnitude)
            return f * magnitude;
    return 10.0 * magnitude;
}

std::tm LocalTm(std::int64_t utcMillis)
{
    const std::time_t t = static_cast<std::time_t>(utcMillis >= 0 ? utcMillis / 1000 : (utcMillis - 999) / 1000);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

std::string Strftime(const char* format, const std::tm& tm)
{
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

std::string LocalDate(std::int64_t utcMillis)
{
    return Strftime("%Y-%m-%d", LocalTm(utcMillis));
}

// The time axis's ticks: at each day, week (Monday), month, quarter or year from
// t0 to t1, the finest whose labels fit width.
struct TimeTick {
    std::int64_t at;
    std::string label;
};
std::vector<TimeTick> TimeTicks(std::int64_t t0, std::int64_t t1, double width, const Measure& measure)
{
    enum Unit { Day, Week, Month, Quarter, Year };
    for (const Unit unit : {Day, Week, Month, Quarter, Year}) {
        const char* format = unit == Year ? "%Y" : unit >= Month ? "%Y-%m" : "%Y-%m-%d";
        const double labelWidth = measure(unit == Year ? "0000" : unit >= Month ? "0000-00" : "0000-00-00", false).w;
        // As many ticks as labels fit; a unit that would need more is given up at once.
        const std::size_t fitting = static_cast<std::size_t>(std::max(1.0, width / (labelWidth + 14)));
        std::vector<TimeTick> ticks;
        std::tm tm = LocalTm(t0);
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
        tm.tm_isdst = -1;
        if (unit == Week)
            tm.tm_mday -= (tm.tm_wday + 6) % 7;  // back to Monday
        if (unit >= Month)
            tm.tm_mday = 1;
        if (unit == Quarter)
            tm.tm_mon -= tm.tm_mon % 3;
        if (unit == Year)
            tm.tm_mon = 0;
        while (ticks.size() <= fitting) {
            std::tm normal = tm;
            const std::int64_t at = static_cast<std::int64_t>(std::mktime(&normal)) * 1000;
            if (at > t1)
                break;
            if (at >= t0)
                ticks.push_back({at, Strftime(format, normal)});
            switch (unit) {
            case Day: tm.tm_mday += 1; break;
            case Week: tm.tm_mday += 7; break;
            case Month: tm.tm_mon += 1; break;
            case Quarter: tm.tm_mon += 3; break;
            case Year: tm.tm_year += 1; break;
            }
        }
        if (ticks.size() <= fitting)
            return ticks;
    }
    return {};
}

// text broken at separators into lines no wider than width (a piece wider than
// that stands alone on its line).
std::vector<std::string> Wrap(const std::string& text, const std::string& separator, double width, bool bold,
                              const Measure& measure)
{
    std::vector<std::string> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(from));
            break;
        }
        pieces.push_back(text.substr(from, at + separator.size() - from));
        from = at + separator.size();
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        std::string longer = line + piece;
        // A line ends without its separator's trailing blanks.
        std::string trimmed = longer;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        if (!line.empty() && measure(trimmed, bold).w > width) {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            line = piece;
        } else {
            line = longer;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    lines.push_back(line);
    return lines;
}

std::string Lang(const WindowRequest& request, const LangText& text)
{
    return ChooseText(request.language, text);
}

// The record's name: the session's until the program's end makes it the total one.
const LangText& RecordText(const WindowRequest& request, Mode mode)
{
    return mode != Mode::Pvt && request.sessionRecords[IndexOf(mode)] ? text::kSessionRecord : text::kRecord;
}

// The all-time record of a mode of the game; 0.0: none (and none for the PVT).
double RecordOf(const WindowRequest& request, Mode mode)
{
    return mode == Mode::Pvt ? 0.0 : request.records[IndexOf(mode)];
}

// What stands where a mode has no series to chart: none yet, every one excluded,
// or for the PVT only tests stopped before their time.
const LangText& NoSeries(const ModeSummary& s, Mode mode)
{
    if (s.excludedSeries > 0)
        return text::kAllExcluded;
    if (mode != Mode::Pvt)
        return text::kNoSeries;
    return s.stoppedTests > 0 ? text::kOnlyStoppedTests : text::kNoTest;
}

std::string SeriesTimes(const Series& last)
{
    std::string times;
    for (std::size_t i = 0; i < last.times.size(); ++i)
        times += (i ? ", " : "") + std::to_string(last.times[i]);
    return times;
}

// When the series was played, by the clock of the place it was played in:
// "2026-12-10 16:03" of "2026-12-10T16:03:22.123+02:00".
std::string PlayedAt(const Series& series)
{
    std::string local = IsoLocal(series.utcMillis, series.utcOffsetMinutes).substr(0, 16);
    local[10] = ' ';
    return local;
}

std::string Figures(const WindowRequest& request, const Series& last)
{
    return Format("%s %.1f    %s %.1f    %s %.1f    %s %d", Lang(request, text::kAverage).c_str(), last.average,
                  Lang(request, text::kMedian).c_str(), last.median, Lang(request, text::kSd).c_str(), last.sd,
                  Lang(request, text::kBest).c_str(), last.best);
}

// The histogram's buckets as drawn: from the quickest answer up to the 99th
// percentile, joined so that there are at most kMostBars, and the slower rest.
struct Buckets {
    int first = 0, width = kBucketMs;
    std::vector<int> all, recent;
    int allOver = 0, recentOver = 0;  // past the last bucket
    int allTotal = 0, recentTotal = 0;
};
constexpr int kMostBars = 60;
constexpr int kFewestBars = 12;

Buckets BucketsOf(const ModeSummary& s)
{
    Buckets b;
    for (const auto& [bucket, count] : s.histogramAll)
        b.allTotal += count;
    for (const auto& [bucket, count] : s.histogramRecent)
        b.recentTotal += count;
    if (b.allTotal == 0)
        return b;
    b.first = s.histogramAll.begin()->first;
    int cumulative = 0, last = b.first;
    for (const auto& [bucket, count] : s.histogramAll) {
        last = bucket;
        cumulative += count;
        if (cumulative * 100 >= b.allTotal * 99)
            break;
    }
    const int span = (last - b.first) / kBucketMs + 1;
    b.width = kBucketMs * ((span + kMostBars - 1) / kMostBars);
    // At least kFewestBars, so that a few answers of one time make a bar, not a wall.
    const int count = std::max(kFewestBars, (last - b.first) / b.width + 1);
    b.all.assign(static_cast<std::size_t>(count), 0);
    b.recent.assign(static_cast<std::size_t>(count), 0);
    auto place = [&](const std::map<int, int>& from, std::vector<int>& to, int& over) {
        for (const auto& [bucket, n] : from) {
            const int i = (bucket - b.first) / b.width;
            if (i >= count)
                over += n;
            else
                to[static_cast<std::size_t>(std::max(0, i))] += n;
        }
    };
    place(s.histogramAll, b.all, b.allOver);
    place(s.histogramRecent, b.recent, b.recentOver);
    return b;
}

}  // namespace

std::string LocalDateTime(std::int64_t utcMillis)
{
    return Strftime("%Y-%m-%d %H:%M", LocalTm(utcMillis));
}

int NearestSeries(const Picture& picture, double x)
{
    int best = -1;
    double distance = 0;
    for (std::size_t i = 0; i < picture.averagePoints.size(); ++i) {
        const double d = std::abs(picture.averagePoints[i].x - x);
        if (best < 0 || d < distance) {
            best = static_cast<int>(i);
            distance = d;
        }
    }
    return best;
}

namespace {

// ", 3 lapses" of the PVT test picked; nothing for a series of the other modes.
std::string LapsesOf(const ModeSummary& s, int selected, const WindowRequest& request)
{
    if (selected < 0 || static_cast<std::size_t>(selected) >= s.lapses.size())
        return {};
    const int lapses = s.lapses[static_cast<std::size_t>(selected)];
    return ", " + Format(ChooseText(request.language, text::kPvtLapses, lapses), lapses);
}

}  // namespace

namespace {

// One mode's picture laid out in a box of width by height, an area at a time: the
// header, the last series from the foot up, then the two charts in what is left.
class Layout {
public:
    Layout(const WindowRequest& request, double width, double height, const Measure& measure)
        : m_request(request), m_width(width), m_height(height), m_measure(measure),
          m_lineH(measure("Mg", false).h), m_row(std::ceil(m_lineH * 1.3))
    {
    }

    // What happened, where the file is, that the game goes on and what to do.
    Picture Unreadable(const std::string& folder)
    {
        const std::string title = Lang(m_request, text::kUnreadable);
        Add(title, kPad, kPad, Ink::Text, true);
        Needs(std::min(Width(title, true), 360.0));
        const std::string help = Format(Lang(m_request, text::kUnreadableHelp).c_str(), folder.c_str());
        double y = kPad + m_row * 1.3;
        for (const std::string& line : Wrap(help, " ", m_width - 2 * kPad, false, m_measure)) {
            Add(line, kPad, y, Ink::Text);
            y += m_row;
        }
        m_picture.minimum = {std::max(m_minimumWidth, 360.0), y + kPad};
        return std::move(m_picture);
    }

    Picture ModePage(const ModeSummary& summary, Mode mode, int selected)
    {
        m_summary = &summary;
        m_pvt = mode == Mode::Pvt;  // each test's median, no record
        m_record = RecordOf(m_request, mode);
        double y = Header(mode);
        const double readoutY = y;
        y += m_row;
        const double blockTop = LastSeries(y);
        HistogramHeading();
        Charts(y, blockTop);
        Averages(selected, readoutY);
        if (m_histogram)
            Histogram();
        return std::move(m_picture);
    }

private:
    void Add(const std::string& text, double x, double y, Ink ink, bool bold = false)
    {
        m_picture.labels.push_back({text, x, y, ink, bold});
    }
    double Width(const std::string& text, bool bold = false) const { return m_measure(text, bold).w; }
    void Needs(double width) { m_minimumWidth = std::max(m_minimumWidth, width + 2 * kPad); }

    // The title, with what the record or the PVT's bars are at its right; the y
    // below it, where the picked series is read out.
    double Header(Mode mode)
    {
        double y = 4;
        const std::string title = Lang(m_request, m_pvt ? text::kPvtMedians : text::kAverages);
        Add(title, kPad, y, Ink::Text, true);
        Needs(Width(title, true));
        if (m_pvt && !m_summary->lapses.empty()) {  // where the record would stand: what the bars are
            const std::string legend = Lang(m_request, text::kPvtLapsesLegend);
            Needs(Width(legend));
            if (Width(title, true) + 24 + Width(legend) > m_width - 2 * kPad)
                y += m_row;
            Add(legend, m_width - kPad - Width(legend), y, Ink::Record);
        }
        if (m_record > 0.0) {
            const std::string record = Format(Lang(m_request, RecordText(m_request, mode)).c_str(), m_record);
            Needs(Width(record));
            if (Width(title, true) + 24 + Width(record) > m_width - 2 * kPad)
                y += m_row;  // on a line of its own
            Add(record, m_width - kPad - Width(record), y, Ink::Record);
        }
        return y + m_row;
    }

    // The last series (or PVT) at the foot, from the bottom up, with how the latest
    // session's times were taken as far as the charts above (from chartsTop) keep
    // room enough; the top of the block.
    double LastSeries(double chartsTop)
    {
        const ModeSummary& s = *m_summary;
        std::vector<Label> block;
        double blockH = 0;
        const std::string lastTitle = Lang(m_request, m_pvt ? text::kLastPvt : text::kLastSeries);
        const std::string answers = Format(ChooseText(m_request.language, text::kAnswers, s.answers), s.answers);
        Needs(std::max(Width(lastTitle, true), Width(answers)));
        const bool oneRow = Width(lastTitle, true) + 24 + Width(answers) <= m_width - 2 * kPad;
        block.push_back({lastTitle, kPad, 0, Ink::Text, true});
        block.push_back({answers, m_width - kPad - Width(answers), oneRow ? 0 : m_row, Ink::Muted, false});
        blockH = oneRow ? m_row : 2 * m_row;
        auto lines = [&](const std::string& text, const char* breakAt, bool bold, Ink ink) {
            for (const std::string& line : Wrap(text, breakAt, m_width - 2 * kPad, bold, m_measure)) {
                block.push_back({line, kPad, blockH, ink, bold});
                blockH += m_row;
            }
        };
        if (s.last && m_pvt) {  // a test has dozens of times: its figures instead
            pvt::Test test = pvt::Test::Pvt;
            pvt::TestOfName(s.last->test, &test);
            const int lapseMs = pvt::RulesOf(test).lapseMs;
            // The last whole test is the last of the chart's: its lapses as counted there.
            const int lapses = s.lapses.empty() ? 0 : s.lapses.back();
            const std::string lapsesText = Format(ChooseText(m_request.language, text::kPvtLapses, lapses), lapses);
            lines(Format(Lang(m_request, text::kPvtFigures).c_str(), (PlayedAt(*s.last) + " " + s.last->test).c_str(),
                         s.last->median, lapsesText.c_str(), lapseMs, static_cast<int>(s.last->times.size())),
                  ", ", false, Ink::Text);
        } else if (s.last) {
            const std::string times = PlayedAt(*s.last) + ":  " + SeriesTimes(*s.last);
            for (const std::string& line : Wrap(times, ", ", m_width - 2 * kPad, false, m_measure)) {
                block.push_back({line, kPad, blockH, Ink::Text, false});
                Needs(std::min(Width(line), Width(PlayedAt(*s.last) + ":  000, 000, 000")));
                blockH += m_row;
            }
            lines(Figures(m_request, *s.last), "    ", true, Ink::Text);
        } else {
            block.push_back({Lang(m_request, NoSeries(s, m_pvt ? Mode::Pvt : Mode::A)), kPad, blockH, Ink::Muted, false});
            blockH += m_row;
        }
        // How the latest session's times were taken, and a word where some are
        // guesses: the warning before the rest (the screen reader's description
        // says it all).
        const double withoutTimingH = blockH;
        if (s.timing) {
            const TimingWords timing = DescribeTiming(*s.timing, m_request.language);
            std::vector<Label> how, warning;
            for (const std::string& line : Wrap(timing.how, " ", m_width - 2 * kPad, false, m_measure))
                how.push_back({line, kPad, 0, Ink::Muted, false});
            if (!timing.warning.empty())
                for (const std::string& line : Wrap(timing.warning, " ", m_width - 2 * kPad, false, m_measure))
                    warning.push_back({line, kPad, 0, Ink::Record, false});
            const double room = m_height - kPad / 2 - blockH - chartsTop - 4 * m_row - 8 - kMinimumChartsLines * m_lineH;
            auto add = [&](const std::vector<Label>& added) {
                double at = blockH + m_row / 4;
                for (Label l : added) {
                    l.y = at;
                    block.push_back(l);
                    at += m_row;
                }
                blockH = at;
            };
            const double howH = m_row / 4 + how.size() * m_row;
            const double warningH = warning.empty() ? 0 : m_row / 4 + warning.size() * m_row;
            if (howH + warningH <= room)
                add(how);
            if (!warning.empty() && warningH <= room)
                add(warning);
        }
        m_timingH = blockH - withoutTimingH;
        const double blockTop = m_height - kPad / 2 - blockH;
        for (Label l : block) {
            l.y += blockTop;
            m_picture.labels.push_back(l);
        }
        return blockTop;
    }

    // The histogram's title and legend: their texts, and whether they share a line.
    void HistogramHeading()
    {
        m_histTitle = Lang(m_request, m_pvt ? text::kPvtTimes : text::kTimes);
        m_allText = Lang(m_request, m_pvt ? text::kPvtAll : text::kAllTime);
        m_recentText = Lang(m_request, m_pvt ? text::kPvtLast : text::kRecent);
        const double legendW = 14 + Width(m_allText) + 24 + 14 + Width(m_recentText);
        Needs(std::max(Width(m_histTitle, true), legendW));
        m_legendBeside = Width(m_histTitle, true) + 24 + legendW <= m_width - 2 * kPad;
    }

    // What is left between the header (ending at top) and the last series is shared
    // by the two charts, each with its labels below. Below its minimum height (a
    // window the screen holds smaller than its texts need) the histogram gives way,
    // and the averages keep what is left: nothing is drawn over anything.
    void Charts(double top, double blockTop)
    {
        const double headingH = m_legendBeside ? m_row : 2 * m_row;
        const double left = kPad + std::max(Width("0000"), Width("100%")) + 8, right = m_width - kPad - 6;
        const double shared = std::max(4 * m_lineH, blockTop - top - headingH - 2 * m_row - 8);
        m_histogram = blockTop - top - headingH - 2 * m_row - 8 >= 6 * m_lineH;
        m_chart = {left, top + m_lineH / 2, right - left,
                   m_histogram ? shared * 0.56 : std::max(2 * m_lineH, blockTop - (top + m_lineH / 2) - m_row - 4)};
        m_picture.averagesBox = m_chart;
        m_histHeadingY = m_chart.y + m_chart.h + m_row + 4;
        m_histY = m_histHeadingY + headingH + m_lineH / 2;
        m_histH = std::max(2 * m_lineH, blockTop - m_row - 4 - m_histY);
        // The lines about the times come and go with the height: not in the
        // minimum, which would otherwise move with them.
        m_picture.minimum = {std::max(m_minimumWidth, 2 * kPad + 260), m_height - shared + 8 * m_lineH - m_timingH};
    }

    // The series' averages over time, with the record's line; the PVT's lapses as
    // bars beneath its medians; the series picked marked and read out at readoutY.
    void Averages(int selected, double readoutY)
    {
        const ModeSummary& s = *m_summary;
        const std::size_t n = s.averages.size();
        if (n == 0) {
            Add(Lang(m_request, NoSeries(s, m_pvt ? Mode::Pvt : Mode::A)), m_chart.x + 10, m_chart.y + m_chart.h / 2 - m_lineH / 2, Ink::Muted);
            return;
        }
        const auto yOf = ValueAxis();
        const std::int64_t t0 = s.averages.front().utcMillis, t1 = s.averages.back().utcMillis;
        // Spaced by time when the series span more than a day, else one after another.
        const bool byTime = t1 - t0 > 24LL * 3600 * 1000;
        const double x0 = m_chart.x + 6, xw = m_chart.w - 12;
        auto xOfTime = [&](std::int64_t t) {
            return x0 + static_cast<double>(t - t0) / static_cast<double>(std::max<std::int64_t>(1, t1 - t0)) * xw;
        };
        auto xOf = [&](std::size_t i) {
            if (n == 1)
                return m_chart.x + m_chart.w / 2;
            return byTime ? xOfTime(s.averages[i].utcMillis)
                          : x0 + static_cast<double>(i) / static_cast<double>(n - 1) * xw;
        };
        TimeAxis(t0, t1, byTime, xw, xOfTime);
        if (m_record > 0.0) {
            m_picture.recordY = yOf(m_record);
            m_picture.segments.push_back(
                {{m_chart.x, m_picture.recordY}, {m_chart.x + m_chart.w, m_picture.recordY}, Ink::Record, 1.5, true});
        }
        std::vector<Pt>& points = m_picture.averagePoints;
        points.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            points.push_back({xOf(i), yOf(s.averages[i].average)});
        // The PVT: each test's lapses as a red bar from the chart's foot, the most of
        // them a quarter of its height, beneath the medians.
        if (m_pvt && s.lapses.size() == n) {
            const int most = *std::max_element(s.lapses.begin(), s.lapses.end());
            const double barW = std::clamp(xw / static_cast<double>(n) * 0.6, 1.0, 8.0);
            for (std::size_t i = 0; i < n && most > 0; ++i)
                if (s.lapses[i] > 0) {
                    const double h = std::max(2.0, m_chart.h / 4 * s.lapses[i] / most);
                    m_picture.bars.push_back({xOf(i) - barW / 2, m_chart.y + m_chart.h - h, barW, h, Ink::Record});
                }
        }
        if (n <= 200) {
            // Dots while they stay apart, so that each series can be told.
            m_picture.lines.push_back({points, Ink::Line, 2.0});
            for (const Pt& at : points)
                m_picture.dots.push_back({at, 3.5, Ink::Line});
        } else {
            Band(yOf);
        }
        if (selected >= 0 && static_cast<std::size_t>(selected) < n) {
            const Pt at = points[static_cast<std::size_t>(selected)];
            m_picture.segments.push_back({{at.x, m_chart.y}, {at.x, m_chart.y + m_chart.h}, Ink::Focus, 1.0, true});
            m_picture.dots.push_back({at, 5.0, Ink::Focus, true});
            const auto& a = s.averages[static_cast<std::size_t>(selected)];
            Add(LocalDateTime(a.utcMillis) + "   " + Format("%.1f ms", a.average) + LapsesOf(s, selected, m_request),
                kPad, readoutY, Ink::Text);
        }
    }

    // The averages' value axis: round values from below the lowest (or the record)
    // to above the highest, a grid line each and as many labelled as keep apart;
    // the y of a value.
    std::function<double(double)> ValueAxis()
    {
        const ModeSummary& s = *m_summary;
        double lo = m_record > 0.0 ? m_record : s.averages.front().average, hi = lo;
        for (const auto& a : s.averages) {
            lo = std::min(lo, a.average);
            hi = std::max(hi, a.average);
        }
        const int tickCount = std::max(2, static_cast<int>(m_chart.h / (m_lineH * 2)));
        const double step = NiceStep(std::max(hi - lo, 10.0), tickCount);
        const bool flat = hi - lo < step;
        lo = std::floor(lo / step) * step - (flat ? step : 0);
        hi = std::ceil(hi / step) * step + (flat ? step : 0);
        if (hi <= lo)
            hi = lo + step;
        const Box chart = m_chart;
        auto yOf = [chart, lo, hi](double v) { return chart.y + chart.h - (v - lo) / (hi - lo) * chart.h; };
        double lastLabel = 1e9;  // the y of the last value written, from the foot up
        for (double v = lo; v <= hi + step / 2; v += step) {
            const double at = yOf(v);
            m_picture.segments.push_back({{m_chart.x, at}, {m_chart.x + m_chart.w, at}, Ink::Grid});
            if (lastLabel - at < m_lineH)
                continue;  // a low chart: every other value, so that none run together
            const std::string text = Format("%.0f", v);
            Add(text, m_chart.x - 6 - Width(text), at - m_lineH / 2, Ink::Muted);
            lastLabel = at;
        }
        return yOf;
    }

    // The averages' time axis: ticks at round times whose labels keep apart, or the
    // first and the last series' times where they are spaced one after another.
    void TimeAxis(std::int64_t t0, std::int64_t t1, bool byTime, double xw,
                  const std::function<double(std::int64_t)>& xOfTime)
    {
        const double axisY = m_chart.y + m_chart.h + 2;
        if (!byTime) {
            Add(LocalDateTime(t0), m_chart.x, axisY, Ink::Muted);
            if (m_summary->averages.size() > 1) {
                const std::string end = LocalDateTime(t1).substr(11);
                Add(end, m_chart.x + m_chart.w - Width(end), axisY, Ink::Muted);
            }
            return;
        }
        double lastEnd = -1e9;
        for (const TimeTick& tick : TimeTicks(t0, t1, xw, m_measure)) {
            const double at = xOfTime(tick.at);
            m_picture.segments.push_back({{at, m_chart.y}, {at, m_chart.y + m_chart.h}, Ink::Grid});
            const double w = Width(tick.label);
            const double lx = std::clamp(at - w / 2, m_chart.x, m_chart.x + m_chart.w - w);
            if (lx > lastEnd + 8) {
                Add(tick.label, lx, axisY, Ink::Muted);
                lastEnd = lx + w;
            }
        }
    }

    // Many series make a band: each pixel column from its lowest to its highest
    // average, and the trend through it, the mean of the series around each one.
    void Band(const std::function<double(double)>& yOf)
    {
        const ModeSummary& s = *m_summary;
        const std::vector<Pt>& points = m_picture.averagePoints;
        const std::size_t n = points.size();
        const std::size_t window = std::max<std::size_t>(5, n / 40);
        std::vector<double> trend(n);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += s.averages[i].average;
            if (i >= window)
                sum -= s.averages[i - window].average;
            trend[i] = sum / static_cast<double>(std::min(i + 1, window));
        }
        Polyline trendLine{{}, Ink::Line, 2.5};
        std::size_t i = 0;
        while (i < n) {
            const double column = std::floor(points[i].x);
            double top = points[i].y, bottom = top, trendSum = 0, xs = 0;
            std::size_t count = 0;
            for (; i < n && std::floor(points[i].x) == column; ++i, ++count) {
                top = std::min(top, points[i].y);
                bottom = std::max(bottom, points[i].y);
                trendSum += trend[i];
                xs += points[i].x;
            }
            m_picture.segments.push_back({{column + 0.5, top - 0.5}, {column + 0.5, bottom + 0.5}, Ink::Band});
            if (i >= window || i == n)
                trendLine.points.push_back(
                    {xs / static_cast<double>(count), yOf(trendSum / static_cast<double>(count))});
        }
        m_picture.lines.push_back(std::move(trendLine));
    }

    // The histogram of single reaction times, all time beside the recent ones, each
    // as a share of its answers; the times past the last bucket in a bar of their own.
    void Histogram()
    {
        Add(m_histTitle, kPad, m_histHeadingY, Ink::Text, true);
        const double legendY = m_legendBeside ? m_histHeadingY : m_histHeadingY + m_row;
        double x = m_width - kPad - Width(m_recentText);
        Add(m_recentText, x, legendY, Ink::Recent);
        m_picture.bars.push_back({x - 14, legendY + m_lineH / 2 - 4.5, 9, 9, Ink::Recent});
        x -= 24 + Width(m_allText);
        Add(m_allText, x, legendY, Ink::AllTime);
        m_picture.bars.push_back({x - 14, legendY + m_lineH / 2 - 4.5, 9, 9, Ink::AllTime});

        const Buckets buckets = BucketsOf(*m_summary);
        if (buckets.allTotal <= 0)
            return;
        const int count = static_cast<int>(buckets.all.size());
        const bool overflow = buckets.allOver > 0 || buckets.recentOver > 0;
        const int slots = count + (overflow ? 2 : 0);  // a gap before the overflow bar
        const double slotW = m_chart.w / slots;
        const double allTotal = buckets.allTotal, recentTotal = std::max(1, buckets.recentTotal);
        double top = 0;
        for (int i = 0; i < count; ++i)
            top = std::max({top, buckets.all[static_cast<std::size_t>(i)] / allTotal,
                            buckets.recent[static_cast<std::size_t>(i)] / recentTotal});
        top = std::max({top, buckets.allOver / allTotal, buckets.recentOver / recentTotal, 1e-9});
        // The share axis in whole percent, ticked so that the peak can be read off.
        const int shareTicks = std::max(1, static_cast<int>(m_histH / (m_lineH * 1.6)));
        const double shareStep = std::max(1.0, NiceStep(top * 100, shareTicks));
        const double topShare = std::ceil(top * 100 / shareStep) * shareStep;
        const double foot = m_histY + m_histH;
        for (double v = 0; v <= topShare + shareStep / 2; v += shareStep) {
            const double at = foot - v / 100 * 100 / topShare * m_histH;
            m_picture.segments.push_back({{m_chart.x, at}, {m_chart.x + m_chart.w, at}, Ink::Grid});
            const std::string text = Format("%.0f%%", v);
            Add(text, m_chart.x - 6 - Width(text), at - m_lineH / 2, Ink::Muted);
        }
        auto bars = [&](int slot, int all, int recent) {
            const double left = m_chart.x + slot * slotW;
            const double allH = m_histH * (all / allTotal) * 100 / topShare;
            const double recentH = m_histH * (recent / recentTotal) * 100 / topShare;
            const double w = std::max(1.0, slotW * 0.42);
            if (all > 0)
                m_picture.bars.push_back({left + slotW * 0.08, foot - allH, w, allH, Ink::AllTime});
            if (recent > 0)
                m_picture.bars.push_back({left + slotW * 0.5, foot - recentH, w, recentH, Ink::Recent});
        };
        for (int i = 0; i < count; ++i)
            bars(i, buckets.all[static_cast<std::size_t>(i)], buckets.recent[static_cast<std::size_t>(i)]);
        // The ms axis: ticks at round times the labels of which fit.
        const double axisY = foot + 2;
        const int end = buckets.first + count * buckets.width;
        const double msW = Width("0000") + 16;
        const double msStep = std::max<double>(
            buckets.width, NiceStep(end - buckets.first, std::max(1, static_cast<int>(count * slotW / msW))));
        double lastEnd = -1e9;
        for (double v = std::ceil(buckets.first / msStep) * msStep; v <= end; v += msStep) {
            const double at = m_chart.x + (v - buckets.first) / buckets.width * slotW;
            const std::string text = Format("%.0f", v);
            const double lx = std::clamp(at - Width(text) / 2, m_chart.x, m_chart.x + m_chart.w - Width(text));
            m_picture.segments.push_back({{at, foot}, {at, foot + 3}, Ink::Muted});
            if (lx > lastEnd + 6) {
                Add(text, lx, axisY, Ink::Muted);
                lastEnd = lx + Width(text);
            }
        }
        if (overflow) {
            bars(count + 1, buckets.allOver, buckets.recentOver);
            const std::string text = Format("\xE2\x89\xA5%d", end);  // the rest: at least that
            const double lx =
                std::min(m_chart.x + (count + 1.5) * slotW - Width(text) / 2, m_chart.x + m_chart.w - Width(text));
            if (lx > lastEnd + 6)
                Add(text, lx, axisY, Ink::Muted);
        }
        m_picture.segments.push_back({{m_chart.x, foot}, {m_chart.x + m_chart.w, foot}, Ink::Grid});
    }

    const WindowRequest& m_request;
    const double m_width, m_height;
    const Measure& m_measure;
    const double m_lineH, m_row;
    Picture m_picture;
    double m_minimumWidth = 0;
    const ModeSummary* m_summary = nullptr;
    bool m_pvt = false;
    double m_record = 0.0;
    double m_timingH = 0;  // of the lines about the times under the last series
    std::string m_histTitle, m_allText, m_recentText;
    bool m_legendBeside = false;
    bool m_histogram = false;  // room for it
    Box m_chart{};             // the averages' chart
    double m_histHeadingY = 0, m_histY = 0, m_histH = 0;
};

}  // namespace

Picture Compose(const ModeSummary* summary, Mode mode, const WindowRequest& request, const std::string& folder,
                double width, double height, const Measure& measure, int selected)
{
    Layout layout(request, width, height, measure);
    return summary ? layout.ModePage(*summary, mode, selected) : layout.Unreadable(folder);
}

TimingWords DescribeTiming(const TimingTally& t, char language)
{
    auto say = [language](const LangText& text) { return std::string(ChooseText(language, text)); };
    std::string desktop = t.session.desktop.empty() ? "?" : t.session.desktop;
    if (!t.session.compositor.empty())
        desktop = Format(say(text::kDesktopWith).c_str(), desktop.c_str(), t.session.compositor.c_str());
    std::string how = Format(say(text::kSessionOn).c_str(), LocalDateTime(t.firstUtcMillis).c_str(), desktop.c_str());
    std::string onset = Format(say(text::kOnsetOther).c_str(), t.displayTime.c_str());
    for (const auto& words : text::kOnsetWords)
        if (t.displayTime == words.method)
            onset = say(words.words);
    how += ": " + onset + ", ";
    how += say(t.stampSource == "handler" ? text::kPressesHandled : text::kPressesStamped);
    how += ", " + Format(say(text::kStep).c_str(), Format("%g", t.resolutionUs / 1000.0).c_str());
    if (t.refreshUs > 0)
        how += ", " + Format(say(text::kRefresh).c_str(), t.refreshUs / 1000.0);
    TimingWords words{how + ".", ""};
    if (t.guessed > 0 && t.guess != Guess::None)
        words.warning = Format(say(text::kGuessed).c_str(), t.guessed, t.timed,
                               say(text::kGuessWhy[static_cast<int>(t.guess) - 1]).c_str());
    return words;
}

std::string Describe(const ModeSummary* summary, Mode mode, const WindowRequest& request, int selected)
{
    if (!summary)
        return Lang(request, text::kUnreadable);
    const ModeSummary& s = *summary;
    std::string said = Lang(request, text::kMode[IndexOf(mode)]) + ". ";
    if (s.averages.empty()) {
        said += Lang(request, NoSeries(s, mode));
    } else {
        const auto best = std::min_element(s.averages.begin(), s.averages.end(),
                                           [](const auto& a, const auto& b) { return a.average < b.average; });
        said += Format(Lang(request, mode == Mode::Pvt ? text::kDescribePvt : text::kDescribeSeries).c_str(),
                       static_cast<int>(s.averages.size()),
                       LocalDate(s.averages.front().utcMillis).c_str(), LocalDate(s.averages.back().utcMillis).c_str(),
                       s.averages.back().average, best->average);
    }
    const double record = RecordOf(request, mode);
    if (record > 0.0)
        said += " " + Format(Lang(request, RecordText(request, mode)).c_str(), record) + ".";
    const Buckets b = BucketsOf(s);
    if (b.allTotal > 0) {
        // The middle half of the answers, and the bucket most of them fell in.
        int cumulative = 0, q1 = -1, q3 = -1, peak = b.first, peakCount = 0;
        for (const auto& [bucket, count] : s.histogramAll) {
            cumulative += count;
            if (q1 < 0 && cumulative * 4 >= b.allTotal)
                q1 = bucket;
            if (q3 < 0 && cumulative * 4 >= b.allTotal * 3)
                q3 = bucket + kBucketMs;
            if (count > peakCount) {
                peakCount = count;
                peak = bucket;
            }
        }
        said += " " + Format(Lang(request, text::kDescribeTimes).c_str(), q1, q3, peak, peak + kBucketMs);
    }
    if (s.last)
        said += " " + Lang(request, text::kLastSeries) + " " + PlayedAt(*s.last) + ": " + SeriesTimes(*s.last) +
                "; " + Figures(request, *s.last) + ".";
    if (s.timing) {
        const TimingWords timing = DescribeTiming(*s.timing, request.language);
        said += " " + timing.how + (timing.warning.empty() ? "" : " " + timing.warning);
    }
    if (selected >= 0 && static_cast<std::size_t>(selected) < s.averages.size()) {
        const auto& a = s.averages[static_cast<std::size_t>(selected)];
        said = LocalDateTime(a.utcMillis) + ": " + Format("%.1f ms", a.average) + LapsesOf(s, selected, request) + ". " +
               said;
    }
    return said;
}

}  // namespace history::chart
