// The dated copy of the manifest that an upload sends is one of the program's own files: a link
// planted at its name is replaced by the copy, never written through.
#include "shippingtest.h"

#include "platform/folders.h"
#include "shipping/manifest.h"
#include "shipping/upload.h"

#include <QFile>
#include <QFileInfo>

namespace {

class DatedCopy : public shippingtest::ShippingTest {};

} // namespace

TEST_F(DatedCopy, ALinkPlantedAtItsNameIsReplacedNeverWrittenThrough)
{
    ASSERT_TRUE(platform::makeFolder(platform::folders().supportFolder, true));
    const QByteArray pending = shippingtest::record(130, {{1, "H1"}, {3, "93750123456000045090"}, {78, "202602140905"}})
                               + '\n' + shippingtest::record(888, {{1, "D1"}, {579, "JANE DOE"}}) + '\n';
    testsupport::writeFile(shipping::pendingManifestPath(mailing), pending);
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere.txt");
    testsupport::writeFile(elsewhere, "not the program's\n");
    const QString copy = support(QStringLiteral("ssf_202602140905.manifest"));
    ASSERT_TRUE(QFile::link(elsewhere, copy));

    EXPECT_EQ(shipping::writeDatedCopy(mailing, QDate(2019, 7, 3), QTime(9, 5)),
              QStringLiteral("ssf_202602140905.manifest"));
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    QByteArray expected = pending;
    expected.replace(37, 14, "20190703090500");
    EXPECT_EQ(testsupport::readFile(copy), expected);
    EXPECT_EQ(testsupport::readFile(elsewhere), QByteArray("not the program's\n"));
}
