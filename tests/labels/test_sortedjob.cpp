/*
 * Builds a small sorted mailing and checks the label texts made from it: container barcodes, the
 * header line and the tab-separated row for one piece. SetUp fills the settings, the package and
 * bag tables and the column roles; the tests then pass bag and package numbers and one record's
 * cells to the labels functions. Both kinds of number count from 1, and one without a row throws.
 */
#include "labels/labels.h"
#include "labelsfixture.h"
#include "listio/columns.h"
#include "presort/presort.h"

#include <stdexcept>

namespace {

// A Bound Printed Matter mailing of two containers and two packages in its job tables, and a list
// of three columns.
class SortedJob : public LabelSettingsTest {
protected:
    void SetUp() override
    {
        LabelSettingsTest::SetUp();
        setMailerId("912345678");
        setClass("3");
        setExtras({1});
        mailing.category.mailCategory = jobdata::Category::BoundPrintedMachinable;
        jobdata::setMailtypeCategories(mailing.category);

        jobdata::Package plain;
        plain.pkgLevel = jobdata::Level::Ndc;
        jobdata::Package bundle;
        bundle.pkgLevel = jobdata::Level::FiveDigit;
        bundle.pkgLabel = QStringLiteral("5D 77001");
        // Packages go in before bags, because appendBag needs the numbers returned here.
        const int p1 = mailing.tables.appendPackage(plain);
        const int p2 = mailing.tables.appendPackage(bundle);
        jobdata::Bag ndc;
        ndc.bagLevel = jobdata::Level::Ndc;
        ndc.bagLabel = QStringLiteral("NDC DALLAS TX 750");
        jobdata::Bag fiveDigit;
        fiveDigit.bagLevel = jobdata::Level::FiveDigit;
        fiveDigit.bagLabel = QStringLiteral("HOUSTON TX 77001");
        mailing.tables.appendBag(ndc, {p1});
        mailing.tables.appendBag(fiveDigit, {p2});
        mailing.tables.firstBagSerial = 100;

        mailing.TColumnRoles = listio::ColumnRoles();
        mailing.TColumnRoles[listio::Role::fullName] = 0;
        mailing.TColumnRoles[listio::Role::zip] = 1;
        mailing.TColumnRoles[listio::Role::OrderInfo] = 2;
    }

};

} // namespace

TEST_F(SortedJob, BuildersReadTheJobTablesAndTheListsColumns)
{
    const QStringList cells = {QStringLiteral("ann lee"), QStringLiteral("77001-1234"),
                               QStringLiteral("ord 1")};
    const QString zip = labels::combineZipCode(mailing, cells);
    EXPECT_EQ(zip, u"770011234");

    // The digits start with the ZIP from the bag's label, "750" filled up to 75000. firstBagSerial
    // is 100, so bag 1 carries 00100 and bag 2 carries 00101, each followed by an 8.
    EXPECT_EQ(labels::createSackCode(mailing, settings, 1), u"750006837912345678001008");
    EXPECT_EQ(labels::createSackCode(mailing, settings, 2), u"770016807912345678001018");
    EXPECT_TRUE(labels::saveLabelHeader(mailing, settings).endsWith(u"\t100"));

    // The piece barcode is 420, the nine ZIP digits, 92, code 419 (Bound Printed Matter with
    // Tracking), the mailer number, serial 0000001 and check digit 1.
    EXPECT_EQ(labels::saveLabelData(mailing, settings, 2, 1, zip, QStringLiteral("2"), cells),
              u"\t\tANN LEE\t\t\t\t\t\t\t77001-1234\t\t\t\tORD 1\t2\t770016807912345678001018\t"
              "4207700112349241991234567800000011\t2\t5D 77001");
    // Package 1 has no label, and both last fields stay empty, its number included.
    EXPECT_TRUE(labels::saveLabelData(mailing, settings, 1, 2, zip, QStringLiteral("1"), cells)
                    .endsWith(u"\t750006837912345678001008\t4207700112349241991234567800000028\t\t"));
}

TEST_F(SortedJob, ANumberWithoutARowIsRefused)
{
    const QStringList cells = {QStringLiteral("ann lee"), QStringLiteral("77001")};
    EXPECT_THROW(labels::createSackCode(mailing, settings, 3), std::out_of_range);
    EXPECT_THROW(labels::createSackCode(mailing, settings, 0), std::out_of_range);
    EXPECT_THROW(labels::saveLabelData(mailing, settings, 1, 1, QStringLiteral("77001"), QStringLiteral("3"), cells),
                 std::out_of_range);
}
