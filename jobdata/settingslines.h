#pragma once
// Every line of the six settings files by name. A line's number is the line of its file (line 0 is
// always empty), so "line N of prefs.dat" is found here next to its name; its kind says what it
// holds and its default is what a new file gets. Code reads and writes a setting through its name:
//     if (jobdata::prefs::listRejects.isTrue()) ...
//     jobdata::mailtype::nextSerial.set(QString::number(serial));
// The files on disk stay one value a line, exactly as before.
#include "jobdata/settings.h"

#include <QString>
#include <array>

namespace jobdata {

enum class LineKind {
    Text,     // free text
    Flag,     // "t" or "f"
    Digit,    // a choice of one decimal digit
    Number,   // a whole number
    Decimal,  // a decimal number as text
};

// One line of a settings file.
struct SettingsLine {
    SettingsList* list;
    int number;
    LineKind kind;
    const char* defaultText;  // written when the file is first created

    QString text() const { return list->line(number); }
    bool isTrue() const { return list->isTrue(number); }   // the line is "t"
    void set(const QString& value) const { list->setLine(number, value); }
};

// mailtype.dat
namespace mailtype {
// "0" Marketing Mail, "1" First-Class Package Service, "3" Bound Printed Matter,
// "4" Parcel Select Lightweight
inline constexpr SettingsLine mailClass{&mailtypeList, 1, LineKind::Digit, "1"};
// "0" commercial, "1" nonprofit
inline constexpr SettingsLine priceCategory{&mailtypeList, 2, LineKind::Digit, "0"};
// Marketing Mail: "3" Marketing Parcels, "4" other parcels
inline constexpr SettingsLine sizeCategory{&mailtypeList, 3, LineKind::Digit, "4"};
// always "1": the rules that use the piece weight apply while it is
inline constexpr SettingsLine weightFlag{&mailtypeList, 4, LineKind::Digit, "1"};
// weight of one piece in ounces
inline constexpr SettingsLine pieceWeight{&mailtypeList, 5, LineKind::Decimal, "1.0000"};
// pieces in a 5-inch stack
inline constexpr SettingsLine stackCount{&mailtypeList, 6, LineKind::Number, "100"};
// most weight to carry in one sack, in pounds
inline constexpr SettingsLine sackWeight{&mailtypeList, 7, LineKind::Number, "70"};
// "0" machinable, "1" irregular
inline constexpr SettingsLine machinability{&mailtypeList, 8, LineKind::Digit, "0"};
// next tracking serial number
inline constexpr SettingsLine nextSerial{&mailtypeList, 9, LineKind::Number, "1"};
// "0" the program counts on from nextSerial, "1" the serials of the list's tracking numbers,
// "2" the serials in the list
inline constexpr SettingsLine serialSource{&mailtypeList, 10, LineKind::Digit, "0"};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 10> lines{
    mailClass, priceCategory, sizeCategory, weightFlag, pieceWeight, stackCount, sackWeight,
    machinability, nextSerial, serialSource};
} // namespace mailtype

// mailer.dat
namespace mailer {
// post office of mailing
inline constexpr SettingsLine postOfficeCity{&mailerList, 1, LineKind::Text, "CITY"};
inline constexpr SettingsLine postOfficeState{&mailerList, 2, LineKind::Text, "ST"};
// its first three digits are the origin of the local zone chart
inline constexpr SettingsLine postOfficeZip{&mailerList, 3, LineKind::Text, "77001"};
// "0" a post office, "1" the SCF, "2" the NDC (or ASF)
inline constexpr SettingsLine entryKind{&mailerList, 4, LineKind::Digit, "0"};
// name of the mailing
inline constexpr SettingsLine jobId{&mailerList, 5, LineKind::Text, ""};
// the mailer's USPS Mailer ID
inline constexpr SettingsLine mailerId{&mailerList, 6, LineKind::Text, ""};
// Mailer ID of the mail owner
inline constexpr SettingsLine ownerMailerId{&mailerList, 7, LineKind::Text, ""};
// the mailer's own ZIP code
inline constexpr SettingsLine homeZip{&mailerList, 8, LineKind::Text, "77001"};
// return address
inline constexpr SettingsLine returnName{&mailerList, 9, LineKind::Text, "MY COMPANY"};
inline constexpr SettingsLine returnAddress1{&mailerList, 10, LineKind::Text, "MY ADDRESS LINE 1"};
inline constexpr SettingsLine returnAddress2{&mailerList, 11, LineKind::Text, "MY ADDRESS LINE 2"};
inline constexpr SettingsLine returnCityStZip{&mailerList, 12, LineKind::Text, "CITY ST 77001"};
// post office that issued the permit or meter licence
inline constexpr SettingsLine permitCity{&mailerList, 13, LineKind::Text, "CITY"};
inline constexpr SettingsLine permitState{&mailerList, 14, LineKind::Text, "ST"};
inline constexpr SettingsLine permitZip{&mailerList, 15, LineKind::Text, "77001"};
inline constexpr SettingsLine permitNumber{&mailerList, 16, LineKind::Text, "1234"};
// meter serial number
inline constexpr SettingsLine meterSerial{&mailerList, 17, LineKind::Text, ""};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 17> lines{
    postOfficeCity, postOfficeState, postOfficeZip, entryKind, jobId, mailerId, ownerMailerId,
    homeZip, returnName, returnAddress1, returnAddress2, returnCityStZip, permitCity, permitState,
    permitZip, permitNumber, meterSerial};
} // namespace mailer

// extras.dat
namespace extras {
// USPS Tracking
inline constexpr SettingsLine tracking{&extrasList, 1, LineKind::Flag, "t"};
// insurance, $500 or less
inline constexpr SettingsLine insuredUpTo500{&extrasList, 2, LineKind::Flag, "f"};
// insurance, more than $500
inline constexpr SettingsLine insuredOver500{&extrasList, 3, LineKind::Flag, "f"};
// signature confirmation
inline constexpr SettingsLine signature{&extrasList, 4, LineKind::Flag, "f"};
// certified mail
inline constexpr SettingsLine certified{&extrasList, 5, LineKind::Flag, "f"};
// registered mail
inline constexpr SettingsLine registered{&extrasList, 6, LineKind::Flag, "f"};
// restricted delivery
inline constexpr SettingsLine restrictedDelivery{&extrasList, 7, LineKind::Flag, "f"};
// return receipt for merchandise
inline constexpr SettingsLine returnReceiptMerchandise{&extrasList, 8, LineKind::Flag, "f"};
// return receipt
inline constexpr SettingsLine returnReceipt{&extrasList, 9, LineKind::Flag, "f"};
// electronic return receipt
inline constexpr SettingsLine electronicReturnReceipt{&extrasList, 10, LineKind::Flag, "f"};
// insured value
inline constexpr SettingsLine insuredValue{&extrasList, 11, LineKind::Decimal, ""};
// registered value
inline constexpr SettingsLine registeredValue{&extrasList, 12, LineKind::Decimal, ""};
// address correction endorsement in upper case; empty for none
inline constexpr SettingsLine endorsement{&extrasList, 13, LineKind::Text, ""};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 13> lines{
    tracking, insuredUpTo500, insuredOver500, signature, certified, registered, restrictedDelivery,
    returnReceiptMerchandise, returnReceipt, electronicReturnReceipt, insuredValue,
    registeredValue, endorsement};
} // namespace extras

// moveUpdate.dat
namespace moveUpdate {
// "Or Current Resident" under each name
inline constexpr SettingsLine orCurrentResident{&moveUpdateList, 1, LineKind::Flag, "t"};
// directly acquired addresses
inline constexpr SettingsLine directlyAcquired{&moveUpdateList, 2, LineKind::Flag, "f"};
// Address Change Service (any method)
inline constexpr SettingsLine acs{&moveUpdateList, 3, LineKind::Flag, "f"};
// ACS by full-service barcode
inline constexpr SettingsLine acsFullService{&moveUpdateList, 4, LineKind::Flag, "f"};
// ACS by "OneCode" barcode
inline constexpr SettingsLine acsOneCode{&moveUpdateList, 5, LineKind::Flag, "f"};
// ACS by keyline
inline constexpr SettingsLine acsKeyline{&moveUpdateList, 6, LineKind::Flag, "f"};
// manual address correction, paper notices
inline constexpr SettingsLine manualCorrection{&moveUpdateList, 7, LineKind::Flag, "f"};
// NCOA matching
inline constexpr SettingsLine ncoa{&moveUpdateList, 8, LineKind::Flag, "f"};
// 99% accuracy
inline constexpr SettingsLine accuracy99{&moveUpdateList, 9, LineKind::Flag, "f"};
// legally prohibited
inline constexpr SettingsLine legallyProhibited{&moveUpdateList, 10, LineKind::Flag, "f"};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 10> lines{
    orCurrentResident, directlyAcquired, acs, acsFullService, acsOneCode, acsKeyline,
    manualCorrection, ncoa, accuracy99, legallyProhibited};
} // namespace moveUpdate

// prefs.dat
namespace prefs {
// list the rejected pieces in the mail preparation instructions
inline constexpr SettingsLine listRejects{&prefsList, 1, LineKind::Flag, "t"};
// start each sack on a new page
inline constexpr SettingsLine sackPerPage{&prefsList, 2, LineKind::Flag, "f"};
// condense the ZIP lists to 3-digit areas
inline constexpr SettingsLine condenseZips{&prefsList, 3, LineKind::Flag, "t"};
// next container (tray or sack tag) serial number
inline constexpr SettingsLine nextContainerSerial{&prefsList, 4, LineKind::Number, "1"};
// draw a cutting box round each sack tag
inline constexpr SettingsLine tagCuttingBox{&prefsList, 5, LineKind::Flag, "f"};
// "0" tracking numbers, list sorted by sack; "1" tracking numbers, list order kept;
// "2" tracking and sack numbers in a separate file; "3" nothing saved
inline constexpr SettingsLine saveResults{&prefsList, 6, LineKind::Digit, "0"};
// "0" the fixed name "Z$Sort1.txt", "1" ask each time
inline constexpr SettingsLine outputFileName{&prefsList, 7, LineKind::Digit, "0"};
// "0" comma-separated, "1" tab-delimited
inline constexpr SettingsLine outputFileFormat{&prefsList, 8, LineKind::Digit, "0"};
// "0" by sack (and bundle), "1" as in the mailing list
inline constexpr SettingsLine labelOrder{&prefsList, 9, LineKind::Digit, "0"};
// "0" narrow, "1" wider
inline constexpr SettingsLine labelBarWidth{&prefsList, 10, LineKind::Digit, "0"};
// path of the last mailing list opened
inline constexpr SettingsLine lastList{&prefsList, 11, LineKind::Text, ""};
// user name for the manifest upload
inline constexpr SettingsLine uploadUser{&prefsList, 12, LineKind::Text, ""};
// empty unless keepPassword
inline constexpr SettingsLine uploadPassword{&prefsList, 13, LineKind::Text, ""};
// keep the upload password
inline constexpr SettingsLine keepPassword{&prefsList, 14, LineKind::Flag, "f"};
// "0" production, "1" USPS test environment
inline constexpr SettingsLine uploadEnvironment{&prefsList, 15, LineKind::Digit, "1"};
// post-sort print run: the postage statement
inline constexpr SettingsLine printStatement{&prefsList, 16, LineKind::Flag, "t"};
// post-sort print run: the mail preparation instructions
inline constexpr SettingsLine printInstructions{&prefsList, 17, LineKind::Flag, "t"};
// post-sort print run: the qualification report
inline constexpr SettingsLine printQualification{&prefsList, 18, LineKind::Flag, "t"};
// post-sort print run: the tray and sack tags
inline constexpr SettingsLine printTags{&prefsList, 19, LineKind::Flag, "t"};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 19> lines{
    listRejects, sackPerPage, condenseZips, nextContainerSerial, tagCuttingBox, saveResults,
    outputFileName, outputFileFormat, labelOrder, labelBarWidth, lastList, uploadUser,
    uploadPassword, keepPassword, uploadEnvironment, printStatement, printInstructions,
    printQualification, printTags};
} // namespace prefs

// statement.dat
namespace statement {
// permit holder
inline constexpr SettingsLine holderName{&statementList, 1, LineKind::Text, "My Company"};
inline constexpr SettingsLine holderAddress{&statementList, 2, LineKind::Text, "My Address"};
inline constexpr SettingsLine holderCityStZip{&statementList, 3, LineKind::Text, "My City State Zip"};
inline constexpr SettingsLine holderPhone{&statementList, 4, LineKind::Text, "XXX-XXX-XXXX"};
// post office of mailing
inline constexpr SettingsLine postOffice{&statementList, 5, LineKind::Text, "My Post Office"};
// "imprint", "precancel" or "meter"
inline constexpr SettingsLine postageType{&statementList, 6, LineKind::Text, "imprint"};
inline constexpr SettingsLine permitNo{&statementList, 7, LineKind::Text, "0"};
// "correct", "lowest" or "neither"
inline constexpr SettingsLine affixedPrice{&statementList, 8, LineKind::Text, "neither"};
// date of address matching and coding
inline constexpr SettingsLine cassMonth{&statementList, 9, LineKind::Text, ""};
inline constexpr SettingsLine cassDay{&statementList, 10, LineKind::Text, ""};
inline constexpr SettingsLine cassYear{&statementList, 11, LineKind::Text, ""};
inline constexpr SettingsLine signatureName{&statementList, 12, LineKind::Text, "Sam Sample"};
inline constexpr SettingsLine signaturePhone{&statementList, 13, LineKind::Text, "XXX-XXX-XXXX"};
// as typed
inline constexpr SettingsLine mailingDate{&statementList, 14, LineKind::Text, ""};
inline constexpr SettingsLine reserved15{&statementList, 15, LineKind::Text, ""};
// nonprofit authorization number
inline constexpr SettingsLine holderNonprofit{&statementList, 16, LineKind::Text, ""};
inline constexpr SettingsLine reserved17{&statementList, 17, LineKind::Text, ""};
inline constexpr SettingsLine holderEmail{&statementList, 18, LineKind::Text, "sam@mycompany.example"};
// CAPS customer reference number
inline constexpr SettingsLine holderCaps{&statementList, 19, LineKind::Text, ""};
inline constexpr SettingsLine holderCrid{&statementList, 20, LineKind::Text, ""};
// mailing agent
inline constexpr SettingsLine agentName{&statementList, 21, LineKind::Text, ""};
inline constexpr SettingsLine agentAddress{&statementList, 22, LineKind::Text, ""};
inline constexpr SettingsLine agentCityStZip{&statementList, 23, LineKind::Text, ""};
inline constexpr SettingsLine agentCrid{&statementList, 24, LineKind::Text, ""};
inline constexpr SettingsLine agentPhone{&statementList, 25, LineKind::Text, ""};
// mail owner
inline constexpr SettingsLine ownerName{&statementList, 26, LineKind::Text, ""};
inline constexpr SettingsLine ownerAddress{&statementList, 27, LineKind::Text, ""};
inline constexpr SettingsLine ownerCityStZip{&statementList, 28, LineKind::Text, ""};
inline constexpr SettingsLine ownerNonprofit{&statementList, 29, LineKind::Text, ""};
inline constexpr SettingsLine ownerCrid{&statementList, 30, LineKind::Text, ""};
// federal agency cost code
inline constexpr SettingsLine fedCode{&statementList, 31, LineKind::Text, ""};
// statement sequence number
inline constexpr SettingsLine seqNo{&statementList, 32, LineKind::Text, ""};
// box: "X" or empty
inline constexpr SettingsLine sampleCheck{&statementList, 33, LineKind::Text, ""};
inline constexpr SettingsLine samplePercent{&statementList, 34, LineKind::Text, ""};
// date of the delivery statistics file
inline constexpr SettingsLine statsMonth{&statementList, 35, LineKind::Text, ""};
inline constexpr SettingsLine statsDay{&statementList, 36, LineKind::Text, ""};
inline constexpr SettingsLine statsYear{&statementList, 37, LineKind::Text, ""};
// box
inline constexpr SettingsLine dvd{&statementList, 38, LineKind::Text, ""};
// written empty, read by nobody
inline constexpr SettingsLine ssf{&statementList, 39, LineKind::Text, ""};
inline constexpr SettingsLine incentiveAmt{&statementList, 40, LineKind::Text, ""};
inline constexpr SettingsLine feeAmt{&statementList, 41, LineKind::Text, ""};
inline constexpr SettingsLine incentiveType{&statementList, 42, LineKind::Text, ""};
inline constexpr SettingsLine feeType{&statementList, 43, LineKind::Text, ""};
// 44 to 49, 51 and 54 have no dialog field and are carried along
inline constexpr SettingsLine kept44{&statementList, 44, LineKind::Text, ""};
inline constexpr SettingsLine kept45{&statementList, 45, LineKind::Text, ""};
inline constexpr SettingsLine kept46{&statementList, 46, LineKind::Text, ""};
inline constexpr SettingsLine kept47{&statementList, 47, LineKind::Text, ""};
inline constexpr SettingsLine kept48{&statementList, 48, LineKind::Text, "03/01/18"};
inline constexpr SettingsLine kept49{&statementList, 49, LineKind::Text, "Postal News"};
// permit number for the net postage due
inline constexpr SettingsLine permitDue{&statementList, 50, LineKind::Text, ""};
inline constexpr SettingsLine kept51{&statementList, 51, LineKind::Text, "1234"};
// "y" or "n"
inline constexpr SettingsLine political{&statementList, 52, LineKind::Text, "n"};
// "y" or "n"
inline constexpr SettingsLine election{&statementList, 53, LineKind::Text, "n"};
inline constexpr SettingsLine kept54{&statementList, 54, LineKind::Text, "Kim Sample"};
// box
inline constexpr SettingsLine delCon{&statementList, 55, LineKind::Text, ""};
// box
inline constexpr SettingsLine sigCon{&statementList, 56, LineKind::Text, ""};
inline constexpr SettingsLine holdForPickup{&statementList, 57, LineKind::Text, ""};
inline constexpr SettingsLine reserved58{&statementList, 58, LineKind::Text, ""};
inline constexpr SettingsLine reserved59{&statementList, 59, LineKind::Text, ""};
inline constexpr SettingsLine reserved60{&statementList, 60, LineKind::Text, ""};
// 61 to 79: remembered header name of each column role, "-1" for none
inline constexpr SettingsLine firstColumnName{&statementList, 61, LineKind::Text, "-1"};
inline constexpr SettingsLine lastColumnName{&statementList, 79, LineKind::Text, "-1"};
inline constexpr SettingsLine addSortColumns{&statementList, 80, LineKind::Flag, "f"};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 63> lines{
    holderName, holderAddress, holderCityStZip, holderPhone, postOffice, postageType, permitNo,
    affixedPrice, cassMonth, cassDay, cassYear, signatureName, signaturePhone, mailingDate,
    reserved15, holderNonprofit, reserved17, holderEmail, holderCaps, holderCrid, agentName,
    agentAddress, agentCityStZip, agentCrid, agentPhone, ownerName, ownerAddress, ownerCityStZip,
    ownerNonprofit, ownerCrid, fedCode, seqNo, sampleCheck, samplePercent, statsMonth, statsDay,
    statsYear, dvd, ssf, incentiveAmt, feeAmt, incentiveType, feeType, kept44, kept45, kept46,
    kept47, kept48, kept49, permitDue, kept51, political, election, kept54, delCon, sigCon,
    holdForPickup, reserved58, reserved59, reserved60, firstColumnName, lastColumnName,
    addSortColumns};
} // namespace statement

} // namespace jobdata
