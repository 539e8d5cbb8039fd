#pragma once
// Every line of the six settings files by name. A line's number is the line of its file (line 0 is
// always empty), so "line N of prefs.dat" is found here next to its name; its kind says what it
// holds and its default is what a new file gets. Code reads and writes a setting through its name:
//     if (jobdata::prefs::listRejects.isTrue(settings)) ...
//     jobdata::mailtype::nextSerial.set(settings, QString::number(serial));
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

// One line of a settings file: which list of the settings, which line.
struct SettingsLine {
    SettingsList Settings::*member;
    int number;
    LineKind kind;
    const char* defaultText;  // written when the file is first created

    const SettingsList& in(const Settings& settings) const { return settings.*member; }
    SettingsList& in(Settings& settings) const { return settings.*member; }
    QString text(const Settings& settings) const { return in(settings).line(number); }
    bool isTrue(const Settings& settings) const { return in(settings).isTrue(number); }  // "t"
    void set(Settings& settings, const QString& value) const { in(settings).setLine(number, value); }

};

// mailtype.dat
namespace mailtype {
// "0" Marketing Mail, "1" First-Class Package Service, "3" Bound Printed Matter,
// "4" Parcel Select Lightweight
inline constexpr SettingsLine mailClass{&Settings::mailtypeList, 1, LineKind::Digit, "1"};
// "0" commercial, "1" nonprofit
inline constexpr SettingsLine priceCategory{&Settings::mailtypeList, 2, LineKind::Digit, "0"};
// Marketing Mail: "3" Marketing Parcels, "4" other parcels
inline constexpr SettingsLine sizeCategory{&Settings::mailtypeList, 3, LineKind::Digit, "4"};
// always "1": the rules that use the piece weight apply while it is
inline constexpr SettingsLine weightFlag{&Settings::mailtypeList, 4, LineKind::Digit, "1"};
// weight of one piece in ounces
inline constexpr SettingsLine pieceWeight{&Settings::mailtypeList, 5, LineKind::Decimal, "1.0000"};
// pieces in a 5-inch stack
inline constexpr SettingsLine stackCount{&Settings::mailtypeList, 6, LineKind::Number, "100"};
// most weight to carry in one sack, in pounds
inline constexpr SettingsLine sackWeight{&Settings::mailtypeList, 7, LineKind::Number, "70"};
// "0" machinable, "1" irregular
inline constexpr SettingsLine machinability{&Settings::mailtypeList, 8, LineKind::Digit, "0"};
// next tracking serial number
inline constexpr SettingsLine nextSerial{&Settings::mailtypeList, 9, LineKind::Number, "1"};
// "0" the program counts on from nextSerial, "1" the serials of the list's tracking numbers,
// "2" the serials in the list
inline constexpr SettingsLine serialSource{&Settings::mailtypeList, 10, LineKind::Digit, "0"};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 10> lines{
    mailClass, priceCategory, sizeCategory, weightFlag, pieceWeight, stackCount, sackWeight,
    machinability, nextSerial, serialSource};
} // namespace mailtype

// mailer.dat
namespace mailer {
// post office of mailing
inline constexpr SettingsLine postOfficeCity{&Settings::mailerList, 1, LineKind::Text, "CITY"};
inline constexpr SettingsLine postOfficeState{&Settings::mailerList, 2, LineKind::Text, "ST"};
// its first three digits are the origin of the local zone chart
inline constexpr SettingsLine postOfficeZip{&Settings::mailerList, 3, LineKind::Text, "77001"};
// "0" a post office, "1" the SCF, "2" the NDC (or ASF)
inline constexpr SettingsLine entryKind{&Settings::mailerList, 4, LineKind::Digit, "0"};
// name of the mailing
inline constexpr SettingsLine jobId{&Settings::mailerList, 5, LineKind::Text, ""};
// the mailer's USPS Mailer ID
inline constexpr SettingsLine mailerId{&Settings::mailerList, 6, LineKind::Text, ""};
// Mailer ID of the mail owner
inline constexpr SettingsLine ownerMailerId{&Settings::mailerList, 7, LineKind::Text, ""};
// the mailer's own ZIP code
inline constexpr SettingsLine homeZip{&Settings::mailerList, 8, LineKind::Text, "77001"};
// return address
inline constexpr SettingsLine returnName{&Settings::mailerList, 9, LineKind::Text, "MY COMPANY"};
inline constexpr SettingsLine returnAddress1{&Settings::mailerList, 10, LineKind::Text, "MY ADDRESS LINE 1"};
inline constexpr SettingsLine returnAddress2{&Settings::mailerList, 11, LineKind::Text, "MY ADDRESS LINE 2"};
inline constexpr SettingsLine returnCityStZip{&Settings::mailerList, 12, LineKind::Text, "CITY ST 77001"};
// post office that issued the permit or meter licence
inline constexpr SettingsLine permitCity{&Settings::mailerList, 13, LineKind::Text, "CITY"};
inline constexpr SettingsLine permitState{&Settings::mailerList, 14, LineKind::Text, "ST"};
inline constexpr SettingsLine permitZip{&Settings::mailerList, 15, LineKind::Text, "77001"};
inline constexpr SettingsLine permitNumber{&Settings::mailerList, 16, LineKind::Text, "1234"};
// meter serial number
inline constexpr SettingsLine meterSerial{&Settings::mailerList, 17, LineKind::Text, ""};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 17> lines{
    postOfficeCity, postOfficeState, postOfficeZip, entryKind, jobId, mailerId, ownerMailerId,
    homeZip, returnName, returnAddress1, returnAddress2, returnCityStZip, permitCity, permitState,
    permitZip, permitNumber, meterSerial};
} // namespace mailer

// extras.dat
namespace extras {
// USPS Tracking
inline constexpr SettingsLine tracking{&Settings::extrasList, 1, LineKind::Flag, "t"};
// insurance, $500 or less
inline constexpr SettingsLine insuredUpTo500{&Settings::extrasList, 2, LineKind::Flag, "f"};
// insurance, more than $500
inline constexpr SettingsLine insuredOver500{&Settings::extrasList, 3, LineKind::Flag, "f"};
// signature confirmation
inline constexpr SettingsLine signature{&Settings::extrasList, 4, LineKind::Flag, "f"};
// certified mail
inline constexpr SettingsLine certified{&Settings::extrasList, 5, LineKind::Flag, "f"};
// registered mail
inline constexpr SettingsLine registered{&Settings::extrasList, 6, LineKind::Flag, "f"};
// restricted delivery
inline constexpr SettingsLine restrictedDelivery{&Settings::extrasList, 7, LineKind::Flag, "f"};
// return receipt for merchandise
inline constexpr SettingsLine returnReceiptMerchandise{&Settings::extrasList, 8, LineKind::Flag, "f"};
// return receipt
inline constexpr SettingsLine returnReceipt{&Settings::extrasList, 9, LineKind::Flag, "f"};
// electronic return receipt
inline constexpr SettingsLine electronicReturnReceipt{&Settings::extrasList, 10, LineKind::Flag, "f"};
// insured value
inline constexpr SettingsLine insuredValue{&Settings::extrasList, 11, LineKind::Decimal, ""};
// registered value
inline constexpr SettingsLine registeredValue{&Settings::extrasList, 12, LineKind::Decimal, ""};
// address correction endorsement in upper case; empty for none
inline constexpr SettingsLine endorsement{&Settings::extrasList, 13, LineKind::Text, ""};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 13> lines{
    tracking, insuredUpTo500, insuredOver500, signature, certified, registered, restrictedDelivery,
    returnReceiptMerchandise, returnReceipt, electronicReturnReceipt, insuredValue,
    registeredValue, endorsement};
} // namespace extras

// moveUpdate.dat
namespace moveUpdate {
// "Or Current Resident" under each name
inline constexpr SettingsLine orCurrentResident{&Settings::moveUpdateList, 1, LineKind::Flag, "t"};
// directly acquired addresses
inline constexpr SettingsLine directlyAcquired{&Settings::moveUpdateList, 2, LineKind::Flag, "f"};
// Address Change Service (any method)
inline constexpr SettingsLine acs{&Settings::moveUpdateList, 3, LineKind::Flag, "f"};
// ACS by full-service barcode
inline constexpr SettingsLine acsFullService{&Settings::moveUpdateList, 4, LineKind::Flag, "f"};
// ACS by "OneCode" barcode
inline constexpr SettingsLine acsOneCode{&Settings::moveUpdateList, 5, LineKind::Flag, "f"};
// ACS by keyline
inline constexpr SettingsLine acsKeyline{&Settings::moveUpdateList, 6, LineKind::Flag, "f"};
// manual address correction, paper notices
inline constexpr SettingsLine manualCorrection{&Settings::moveUpdateList, 7, LineKind::Flag, "f"};
// NCOA matching
inline constexpr SettingsLine ncoa{&Settings::moveUpdateList, 8, LineKind::Flag, "f"};
// 99% accuracy
inline constexpr SettingsLine accuracy99{&Settings::moveUpdateList, 9, LineKind::Flag, "f"};
// legally prohibited
inline constexpr SettingsLine legallyProhibited{&Settings::moveUpdateList, 10, LineKind::Flag, "f"};

// Every named line, in line order.
inline constexpr std::array<SettingsLine, 10> lines{
    orCurrentResident, directlyAcquired, acs, acsFullService, acsOneCode, acsKeyline,
    manualCorrection, ncoa, accuracy99, legallyProhibited};
} // namespace moveUpdate

// prefs.dat
namespace prefs {
// list the rejected pieces in the mail preparation instructions
inline constexpr SettingsLine listRejects{&Settings::prefsList, 1, LineKind::Flag, "t"};
// start each sack on a new page
inline constexpr SettingsLine sackPerPage{&Settings::prefsList, 2, LineKind::Flag, "f"};
// condense the ZIP lists to 3-digit areas
inline constexpr SettingsLine condenseZips{&Settings::prefsList, 3, LineKind::Flag, "t"};
// next container (tray or sack tag) serial number
inline constexpr SettingsLine nextContainerSerial{&Settings::prefsList, 4, LineKind::Number, "1"};
// draw a cutting box round each sack tag
inline constexpr SettingsLine tagCuttingBox{&Settings::prefsList, 5, LineKind::Flag, "f"};
// "0" tracking numbers, list sorted by sack; "1" tracking numbers, list order kept;
// "2" tracking and sack numbers in a separate file; "3" nothing saved
inline constexpr SettingsLine saveResults{&Settings::prefsList, 6, LineKind::Digit, "0"};
// "0" the fixed name "Z$Sort1.txt", "1" ask each time
inline constexpr SettingsLine outputFileName{&Settings::prefsList, 7, LineKind::Digit, "0"};
// "0" comma-separated, "1" tab-delimited
inline constexpr SettingsLine outputFileFormat{&Settings::prefsList, 8, LineKind::Digit, "0"};
// "0" by sack (and bundle), "1" as in the mailing list
inline constexpr SettingsLine labelOrder{&Settings::prefsList, 9, LineKind::Digit, "0"};
// "0" narrow, "1" wider
inline constexpr SettingsLine labelBarWidth{&Settings::prefsList, 10, LineKind::Digit, "0"};
// path of the last mailing list opened
inline constexpr SettingsLine lastList{&Settings::prefsList, 11, LineKind::Text, ""};
// user name for the manifest upload
inline constexpr SettingsLine uploadUser{&Settings::prefsList, 12, LineKind::Text, ""};
// empty unless keepPassword
inline constexpr SettingsLine uploadPassword{&Settings::prefsList, 13, LineKind::Text, ""};
// keep the upload password
inline constexpr SettingsLine keepPassword{&Settings::prefsList, 14, LineKind::Flag, "f"};
// "0" production, "1" USPS test environment
inline constexpr SettingsLine uploadEnvironment{&Settings::prefsList, 15, LineKind::Digit, "1"};
// post-sort print run: the postage statement
inline constexpr SettingsLine printStatement{&Settings::prefsList, 16, LineKind::Flag, "t"};
// post-sort print run: the mail preparation instructions
inline constexpr SettingsLine printInstructions{&Settings::prefsList, 17, LineKind::Flag, "t"};
// post-sort print run: the qualification report
inline constexpr SettingsLine printQualification{&Settings::prefsList, 18, LineKind::Flag, "t"};
// post-sort print run: the tray and sack tags
inline constexpr SettingsLine printTags{&Settings::prefsList, 19, LineKind::Flag, "t"};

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
inline constexpr SettingsLine holderName{&Settings::statementList, 1, LineKind::Text, "My Company"};
inline constexpr SettingsLine holderAddress{&Settings::statementList, 2, LineKind::Text, "My Address"};
inline constexpr SettingsLine holderCityStZip{&Settings::statementList, 3, LineKind::Text, "My City State Zip"};
inline constexpr SettingsLine holderPhone{&Settings::statementList, 4, LineKind::Text, "XXX-XXX-XXXX"};
// post office of mailing
inline constexpr SettingsLine postOffice{&Settings::statementList, 5, LineKind::Text, "My Post Office"};
// "imprint", "precancel" or "meter"
inline constexpr SettingsLine postageType{&Settings::statementList, 6, LineKind::Text, "imprint"};
inline constexpr SettingsLine permitNo{&Settings::statementList, 7, LineKind::Text, "0"};
// "correct", "lowest" or "neither"
inline constexpr SettingsLine affixedPrice{&Settings::statementList, 8, LineKind::Text, "neither"};
// date of address matching and coding
inline constexpr SettingsLine cassMonth{&Settings::statementList, 9, LineKind::Text, ""};
inline constexpr SettingsLine cassDay{&Settings::statementList, 10, LineKind::Text, ""};
inline constexpr SettingsLine cassYear{&Settings::statementList, 11, LineKind::Text, ""};
inline constexpr SettingsLine signatureName{&Settings::statementList, 12, LineKind::Text, "Sam Sample"};
inline constexpr SettingsLine signaturePhone{&Settings::statementList, 13, LineKind::Text, "XXX-XXX-XXXX"};
// as typed
inline constexpr SettingsLine mailingDate{&Settings::statementList, 14, LineKind::Text, ""};
inline constexpr SettingsLine reserved15{&Settings::statementList, 15, LineKind::Text, ""};
// nonprofit authorization number
inline constexpr SettingsLine holderNonprofit{&Settings::statementList, 16, LineKind::Text, ""};
inline constexpr SettingsLine reserved17{&Settings::statementList, 17, LineKind::Text, ""};
inline constexpr SettingsLine holderEmail{&Settings::statementList, 18, LineKind::Text, "sam@mycompany.example"};
// CAPS customer reference number
inline constexpr SettingsLine holderCaps{&Settings::statementList, 19, LineKind::Text, ""};
inline constexpr SettingsLine holderCrid{&Settings::statementList, 20, LineKind::Text, ""};
// mailing agent
inline constexpr SettingsLine agentName{&Settings::statementList, 21, LineKind::Text, ""};
inline constexpr SettingsLine agentAddress{&Settings::statementList, 22, LineKind::Text, ""};
inline constexpr SettingsLine agentCityStZip{&Settings::statementList, 23, LineKind::Text, ""};
inline constexpr SettingsLine agentCrid{&Settings::statementList, 24, LineKind::Text, ""};
inline constexpr SettingsLine agentPhone{&Settings::statementList, 25, LineKind::Text, ""};
// mail owner
inline constexpr SettingsLine ownerName{&Settings::statementList, 26, LineKind::Text, ""};
inline constexpr SettingsLine ownerAddress{&Settings::statementList, 27, LineKind::Text, ""};
inline constexpr SettingsLine ownerCityStZip{&Settings::statementList, 28, LineKind::Text, ""};
inline constexpr SettingsLine ownerNonprofit{&Settings::statementList, 29, LineKind::Text, ""};
inline constexpr SettingsLine ownerCrid{&Settings::statementList, 30, LineKind::Text, ""};
// federal agency cost code
inline constexpr SettingsLine fedCode{&Settings::statementList, 31, LineKind::Text, ""};
// statement sequence number
inline constexpr SettingsLine seqNo{&Settings::statementList, 32, LineKind::Text, ""};
// box: "X" or empty
inline constexpr SettingsLine sampleCheck{&Settings::statementList, 33, LineKind::Text, ""};
inline constexpr SettingsLine samplePercent{&Settings::statementList, 34, LineKind::Text, ""};
// date of the delivery statistics file
inline constexpr SettingsLine statsMonth{&Settings::statementList, 35, LineKind::Text, ""};
inline constexpr SettingsLine statsDay{&Settings::statementList, 36, LineKind::Text, ""};
inline constexpr SettingsLine statsYear{&Settings::statementList, 37, LineKind::Text, ""};
// box
inline constexpr SettingsLine dvd{&Settings::statementList, 38, LineKind::Text, ""};
// written empty, read by nobody
inline constexpr SettingsLine ssf{&Settings::statementList, 39, LineKind::Text, ""};
inline constexpr SettingsLine incentiveAmt{&Settings::statementList, 40, LineKind::Text, ""};
inline constexpr SettingsLine feeAmt{&Settings::statementList, 41, LineKind::Text, ""};
inline constexpr SettingsLine incentiveType{&Settings::statementList, 42, LineKind::Text, ""};
inline constexpr SettingsLine feeType{&Settings::statementList, 43, LineKind::Text, ""};
// 44 to 49, 51 and 54 have no dialog field and are carried along
inline constexpr SettingsLine kept44{&Settings::statementList, 44, LineKind::Text, ""};
inline constexpr SettingsLine kept45{&Settings::statementList, 45, LineKind::Text, ""};
inline constexpr SettingsLine kept46{&Settings::statementList, 46, LineKind::Text, ""};
inline constexpr SettingsLine kept47{&Settings::statementList, 47, LineKind::Text, ""};
inline constexpr SettingsLine kept48{&Settings::statementList, 48, LineKind::Text, "03/01/18"};
inline constexpr SettingsLine kept49{&Settings::statementList, 49, LineKind::Text, "Postal News"};
// permit number for the net postage due
inline constexpr SettingsLine permitDue{&Settings::statementList, 50, LineKind::Text, ""};
inline constexpr SettingsLine kept51{&Settings::statementList, 51, LineKind::Text, "1234"};
// "y" or "n"
inline constexpr SettingsLine political{&Settings::statementList, 52, LineKind::Text, "n"};
// "y" or "n"
inline constexpr SettingsLine election{&Settings::statementList, 53, LineKind::Text, "n"};
inline constexpr SettingsLine kept54{&Settings::statementList, 54, LineKind::Text, "Kim Sample"};
// box
inline constexpr SettingsLine delCon{&Settings::statementList, 55, LineKind::Text, ""};
// box
inline constexpr SettingsLine sigCon{&Settings::statementList, 56, LineKind::Text, ""};
inline constexpr SettingsLine holdForPickup{&Settings::statementList, 57, LineKind::Text, ""};
inline constexpr SettingsLine reserved58{&Settings::statementList, 58, LineKind::Text, ""};
inline constexpr SettingsLine reserved59{&Settings::statementList, 59, LineKind::Text, ""};
inline constexpr SettingsLine reserved60{&Settings::statementList, 60, LineKind::Text, ""};
// 61 to 79: remembered header name of each column role, "-1" for none
inline constexpr SettingsLine firstColumnName{&Settings::statementList, 61, LineKind::Text, "-1"};
inline constexpr SettingsLine lastColumnName{&Settings::statementList, 79, LineKind::Text, "-1"};
inline constexpr SettingsLine addSortColumns{&Settings::statementList, 80, LineKind::Flag, "f"};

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
