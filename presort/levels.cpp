// What the level sorts share: settings, minimums, list-line codes and progress.
#include "presort/levels.h"

#include "jobdata/progress.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <cmath>
#include <limits>

namespace presort {

// toStdString encodes as UTF-8, so what() must be decoded as UTF-8 to show the message unchanged.
SortError::SortError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString unknownCategoryMessage()
{
    return QStringLiteral("Sorry, the mailing category of this mailing is not set, so it cannot "
                          "be sorted. Please choose the class and size of the pieces in the "
                          "mailing categories settings.");
}

double pieceWeight(const jobdata::Settings& settings)
{
    const double w = platform::decimalValue(jobdata::mailtype::pieceWeight.text(settings));
    // The test is written as a negation so that NaN, which fails every comparison, is refused too.
    // An infinite weight would turn 160 / w into a minimum of 0.
    if (!(w > 0) || !std::isfinite(w))
        throw SortError(QStringLiteral(
            "Sorry, the piece weight of the mailing must be more than 0 ounces. Please correct it "
            "in the mailing categories settings."));
    return w;
}

QString entryKind(const jobdata::Settings& settings)
{
    return jobdata::mailer::entryKind.text(settings);
}

int entryPrefix(const jobdata::Settings& settings)
{
    return platform::integerValue(jobdata::mailer::postOfficeZip.text(settings)) / 100;
}

int postOfficePrefix(const jobdata::Settings& settings)
{
    return firstThreeValue(jobdata::mailer::postOfficeZip.text(settings));
}

int validPieces(const jobdata::PieceTable& pieces)
{
    return pieces.pieceCount - pieces.rejectCount;
}

bool piecesRemain(const jobdata::Mailing& mailing)
{
    return mailing.pieces.pieceCount - (mailing.tables.piecesInBags + mailing.pieces.rejectCount) > 0;
}

int prefixOf(int zip)
{
    // The sign is dropped first, so -98101 and 98101 both give 981.
    return (zip < 0 ? -zip : zip) / 100;
}

int firstThreeValue(const QString& text)
{
    return platform::integerValue(platform::firstChars(text, 3));
}

QString padded(int value, int width)
{
    // The width is a lower bound and nothing is cut: 5 at width 3 gives "005", 1234 stays "1234".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

int roundUpCount(double x)
{
    const double limit = double(std::numeric_limits<int>::max());
    const double r = std::trunc(x + 0.9999);
    // The limit is tested before the cast because converting a double beyond the int range is
    // undefined. For 160 / 7 = 22.857 the sum 23.857 gives 23.
    return r >= limit ? std::numeric_limits<int>::max() : int(r);
}

int poundMinimum(double w)
{
    return roundUpCount(160.0 / w);
}

int bpmSackMinimum(double w)
{
    // Both branches meet at 32 ounces, where 320 / 32 is 10; at 40 ounces the minimum is 8.
    return w <= 32 ? 10 : roundUpCount(320.0 / w);
}

int bpmBundleMinimum(double w)
{
    const int m = w <= 16 ? 10 : roundUpCount(160.0 / w);
    // Above 160 ounces the quotient alone would allow a bundle of one piece: 160 / 200 + 0.9999
    // truncates to 1, raised here to 2.
    return m < 2 ? 2 : m;
}

bool bundlesMode(const jobdata::MailCategory& category, double w)
{
    return category.mailCategory == jobdata::Category::BoundPrintedIrregular && w < 160;
}

bool isLabelLine(const QStringList& list, int k)
{
    return k >= 1 && k < list.size();
}

QString shortCode(const QString& line)
{
    if (line.size() >= 4 && line.at(line.size() - 4) == u' ')
        return platform::lastChars(line, 3);
    return platform::lastChars(line, 5);
}

QString lastWord(const QString& line)
{
    const qsizetype blank = line.lastIndexOf(u' ');
    return blank < 0 ? line : line.mid(blank + 1);
}

int facilityNumber(const QString& line)
{
    const QString code = shortCode(line);
    const int value = platform::integerValue(code);
    // The length of the text decides, not the value, so "005" counts as 500.
    return code.size() == 3 ? value * 100 : value;
}

int scfOrderCode(const QString& line)
{
    const qsizetype n = line.size();
    // The length test keeps n - 8 from going negative. "980! 981" is ordered by 980, not 981.
    if (n >= 8 && line.at(n - 5) == u'!' && line.at(n - 4) == u' ')
        return platform::integerValue(line.mid(n - 8, 3));
    return platform::integerValue(platform::lastChars(line, 3));
}

void reportLevel(const jobdata::JobTables& tables, const QString& name)
{
    jobdata::addStatusLine(QStringLiteral("Building ") + name + u' ' + tables.levelMode);
}

EnvelopeSteps::EnvelopeSteps()
{
    jobdata::Envelope(m_frame);
}

void EnvelopeSteps::stepTo(int frame)
{
    if (frame < 0)
        frame = 0;
    // The current frame is already on show, so from 5 stepTo(3) shows 4 and 3. A frame at or above
    // the current one shows nothing.
    while (m_frame > frame)
        jobdata::Envelope(--m_frame);
}

GroupPassProgress::GroupPassProgress(int piecesToPlace) : m_pieces(piecesToPlace)
{
    jobdata::Envelope(5);
}

void GroupPassProgress::visited(int groupsVisited)
{
    // k <= 5 × visited / pieces, kept in whole numbers.
    while (m_k < 6 && m_pieces > 0 && qint64(m_k) * m_pieces <= 5 * qint64(groupsVisited)) {
        // One call can pass several steps when pieces are few. With 100 pieces the first step
        // comes at 20 groups, raising k to 2 and showing frame 4.
        ++m_k;
        jobdata::Envelope(6 - m_k);
    }
}

void GroupPassProgress::finish()
{
    // Groups can run out before the count reaches the pieces, so the frames still due are shown
    // here, down to 0.
    while (m_k < 6) {
        ++m_k;
        jobdata::Envelope(6 - m_k);
    }
}

} // namespace presort
