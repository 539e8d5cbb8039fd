/*
 * Describes the fields of three postage statement forms in tables and moves their texts between
 * the settings and a map keyed by field name. formFields turns the tables into FieldSpec lists
 * that the other functions walk or search. dataload fills the map from the settings,
 * refillInfoList writes it back, and firstFailedRule checks it without changing anything. The
 * caller joins these steps, since none of them calls another. It must also supply what dataload
 * leaves out, above all the mailing date, for which shownMailingDate gives the text.
 */
#include "statements/statementforms.h"

#include "jobdata/statementfile.h"

#include <QRegularExpression>

namespace statements {

namespace {

namespace st = jobdata::statement;

// Short names keep each table row on one line. The last two, NP and RG, are flag bits and can be
// joined with others, as in NP | Box.
constexpr FieldStyle Req = FieldStyle::Required;
constexpr FieldStyle Opt = FieldStyle::Optional;
constexpr FieldStyle Prg = FieldStyle::Program;
constexpr FieldStyle Pln = FieldStyle::Plain;
constexpr FieldAlign L = FieldAlign::Left;
constexpr FieldAlign C = FieldAlign::Centre;
constexpr FieldAlign R = FieldAlign::Right;
constexpr unsigned NP = NonprofitOnly;
constexpr unsigned RG = RegularOnly;

// A field without its caption; captions are shared by the three forms (fieldCaption).
struct Row {
    // The key of the field in FieldTexts, in fieldCaption and in findField. Renaming one means
    // changing the same literal in the captions, the choice tables, the date checks and
    // firstFailedRule, since nothing ties them together at compile time.
    const char* name;
    // The settings line behind the field, or null when the field has none; dataload and
    // refillInfoList pass over the null ones. Several rows may share one line, as the postage
    // boxes do.
    const jobdata::SettingsLine* line;
    int x, y, w, h;
    FieldStyle style;
    int font;
    FieldAlign align;
    // Zero or more flag bits; shownAtStart, markedByProgram and dataload act on them.
    unsigned flags;
};

// The two e-mail rows share one line and one position (72, 163) but differ in width, 154 against
// 255. Their flags NP and RG show one or the other by price category, and email3602 must pick the
// same one. The postage, affixed, political and election boxes also share a line within each
// group, so they are loaded and stored as choices and not one by one.
const std::vector<Row> rows3602 = {
    {"holder_name", &st::holderName, 72, 111, 255, 11, Req, 10, L, 0},
    {"holder_address", &st::holderAddress, 72, 124, 255, 11, Req, 10, L, 0},
    {"agent_name", &st::agentName, 342, 124, 202, 11, Opt, 10, L, 0},
    {"owner_name", &st::ownerName, 554, 124, 175, 11, Opt, 10, L, 0},
    {"holder_citystzip", &st::holderCityStZip, 72, 137, 255, 11, Req, 10, L, 0},
    {"agent_address", &st::agentAddress, 342, 137, 202, 11, Opt, 10, L, 0},
    {"owner_address", &st::ownerAddress, 554, 137, 175, 11, Opt, 10, L, 0},
    {"holder_phone", &st::holderPhone, 72, 150, 89, 11, Req, 10, L, 0},
    {"holder_email_short", &st::holderEmail, 72, 163, 154, 11, Opt, 10, L, NP},
    {"agent_citystzip", &st::agentCityStZip, 342, 150, 202, 11, Opt, 10, L, 0},
    {"owner_citystzip", &st::ownerCityStZip, 554, 150, 175, 11, Opt, 10, L, 0},
    {"holder_email_long", &st::holderEmail, 72, 163, 255, 11, Opt, 10, L, RG},
    {"holder_nonprofit", &st::holderNonprofit, 274, 150, 53, 11, Req, 10, L, NP},
    {"agent_phone", &st::agentPhone, 342, 163, 89, 11, Opt, 10, L, 0},
    {"owner_nonprofit", &st::ownerNonprofit, 660, 163, 53, 11, Opt, 10, L, NP},
    {"holder_caps", &st::holderCaps, 150, 179, 69, 11, Opt, 10, L, 0},
    {"holder_crid", &st::holderCrid, 254, 179, 74, 11, Opt, 10, L, 0},
    {"agent_crid", &st::agentCrid, 368, 179, 89, 11, Opt, 10, L, 0},
    {"owner_crid", &st::ownerCrid, 580, 179, 77, 11, Opt, 10, L, 0},
    {"postoffice", &st::postOffice, 73, 221, 129, 11, Req, 10, L, 0},
    {"mailing_date", &st::mailingDate, 235, 221, 75, 11, Req, 10, L, 0},
    {"fedcode", &st::fedCode, 340, 221, 71, 11, Opt, 10, L, 0},
    {"seq_no", &st::seqNo, 452, 221, 80, 11, Opt, 10, L, 0},
    {"sacks", nullptr, 654, 252, 20, 11, Prg, 10, R, 0},
    {"cass_month", &st::cassMonth, 562, 236, 20, 11, Opt, 10, L, 0},
    {"cass_day", &st::cassDay, 587, 236, 21, 11, Opt, 10, L, 0},
    {"cass_year", &st::cassYear, 611, 236, 38, 11, Opt, 10, L, 0},
    {"pc_total", nullptr, 384, 250, 54, 11, Prg, 10, L, 0},
    {"ssf", &st::ssf, 452, 250, 80, 11, Prg, 10, L, 0},
    {"postage_imprint", &st::postageType, 71, 251, 10, 11, Req, 8, C, Box},
    {"cat_market", nullptr, 170, 251, 9, 11, Prg, 7, C, Box},
    {"postage_precancel", &st::postageType, 71, 265, 10, 11, Req, 8, C, Box},
    {"cat_mach", nullptr, 170, 265, 9, 11, Prg, 7, C, NP | Box},
    {"postage_meter", &st::postageType, 71, 279, 10, 11, Req, 8, C, Box},
    {"cat_irreg", nullptr, 170, 279, 9, 11, Prg, 7, C, NP | Box},
    {"wt_total", nullptr, 349, 282, 83, 11, Prg, 10, L, 0},
    {"permit_no", &st::permitNo, 452, 282, 81, 11, Req, 10, L, 0},
    {"sample_check", &st::sampleCheck, 453, 299, 10, 11, Opt, 10, C, Box},
    {"move_alternative", nullptr, 252, 301, 10, 11, Prg, 10, C, Box},
    {"move_ancillary", nullptr, 164, 313, 10, 11, Prg, 10, C, Box},
    {"pc_wt", nullptr, 353, 316, 44, 11, Prg, 10, L, 0},
    {"move_multiple", nullptr, 252, 317, 10, 11, Prg, 10, C, Box},
    {"sample_percent", &st::samplePercent, 457, 320, 26, 11, Opt, 10, L, 0},
    {"move_onecode", nullptr, 252, 331, 10, 11, Prg, 10, C, Box},
    {"move_ncoa", nullptr, 163, 335, 10, 11, Prg, 10, C, Box},
    {"dvd", &st::dvd, 340, 343, 10, 11, Opt, 10, C, Box},
    {"move_alternative_type_1", nullptr, 196, 345, 50, 11, Prg, 10, L, StartsHidden},
    {"move_na", nullptr, 252, 345, 10, 11, Prg, 10, C, Box},
    {"move_acs", nullptr, 163, 349, 10, 11, Prg, 10, C, Box},
    {"move_alternative_type_2", nullptr, 196, 356, 50, 11, Prg, 10, L, StartsHidden},
    {"political_yes", &st::political, 480, 372, 10, 11, Opt, 8, C, Box},
    {"political_no", &st::political, 518, 372, 10, 11, Opt, 8, C, Box},
    {"stats_month", &st::statsMonth, 562, 387, 20, 11, Opt, 10, L, 0},
    {"stats_day", &st::statsDay, 587, 387, 21, 11, Opt, 10, L, 0},
    {"stats_year", &st::statsYear, 611, 387, 38, 11, Opt, 10, L, 0},
    {"election_yes", &st::election, 480, 388, 10, 11, Opt, 8, C, Box},
    {"election_no", &st::election, 518, 388, 10, 11, Opt, 8, C, Box},
    {"part_a", nullptr, 227, 406, 10, 11, Prg, 10, C, Box},
    {"part_b", nullptr, 256, 406, 10, 11, Prg, 10, C, Box},
    {"part_d", nullptr, 314, 406, 10, 11, Prg, 10, C, Box},
    {"part_e", nullptr, 344, 406, 10, 11, Prg, 10, C, Box},
    {"part_g", nullptr, 400, 406, 10, 11, Prg, 10, C, Box},
    {"part_i", nullptr, 458, 406, 10, 11, Prg, 10, C, NP | Box},
    {"part_j", nullptr, 484, 406, 10, 11, Prg, 10, C, NP | Box},
    {"part_s", nullptr, 541, 406, 10, 11, Prg, 10, C, Box},
    {"subtotal", nullptr, 674, 424, 65, 11, Prg, 10, L, 0},
    {"affixed_correct", &st::affixedPrice, 259, 443, 10, 11, Req, 10, C, Box},
    {"affixed_lowest", &st::affixedPrice, 310, 443, 10, 11, Req, 10, C, Box},
    {"affixed_neither", &st::affixedPrice, 360, 443, 10, 11, Req, 10, C, Box},
    {"affixed_total", nullptr, 674, 445, 65, 11, Prg, 10, L, 0},
    {"affixed_pc", nullptr, 425, 448, 40, 11, Prg, 10, L, 0},
    {"affixed_per", nullptr, 503, 448, 48, 11, Prg, 10, L, 0},
    {"incentive_amt", &st::incentiveAmt, 674, 466, 65, 11, Opt, 10, L, 0},
    {"fee_amt", &st::feeAmt, 674, 487, 65, 11, Opt, 10, L, 0},
    {"permit_due", &st::permitDue, 172, 504, 53, 11, Opt, 10, L, 0},
    {"net_due", nullptr, 674, 508, 65, 11, Prg, 10, L, 0},
    {"incentive_type", &st::incentiveType, 184, 612, 62, 11, Opt, 10, L, 0},
    {"fee_type", &st::feeType, 302, 612, 64, 11, Opt, 10, L, 0},
    {"signature_name", &st::signatureName, 356, 730, 149, 11, Req, 10, L, 0},
    {"signature_phone", &st::signaturePhone, 580, 730, 117, 11, Req, 10, L, 0},
    {"version", nullptr, 373, 957, 356, 11, Prg, 10, L, 0},
};

// This form has no nonprofit fields and no box for precanceled stamps, and its single e-mail row
// carries no flag although it bears the name holder_email_long. cat_parcel has no line and is
// AlwaysMarked, so dataload marks it for every job. Here ssf starts hidden, unlike on the other
// two forms.
const std::vector<Row> rows3600 = {
    {"holder_name", &st::holderName, 72, 143, 240, 11, Req, 10, L, 0},
    {"agent_name", &st::agentName, 325, 155, 215, 11, Opt, 10, L, 0},
    {"owner_name", &st::ownerName, 553, 155, 176, 11, Opt, 10, L, 0},
    {"holder_address", &st::holderAddress, 72, 156, 240, 11, Req, 10, L, 0},
    {"agent_address", &st::agentAddress, 325, 168, 215, 11, Opt, 10, L, 0},
    {"owner_address", &st::ownerAddress, 553, 168, 176, 11, Opt, 10, L, 0},
    {"holder_citystzip", &st::holderCityStZip, 72, 169, 240, 11, Req, 10, L, 0},
    {"agent_citystzip", &st::agentCityStZip, 325, 181, 215, 11, Opt, 10, L, 0},
    {"owner_citystzip", &st::ownerCityStZip, 553, 181, 176, 11, Opt, 10, L, 0},
    {"holder_email_long", &st::holderEmail, 72, 182, 240, 11, Opt, 10, L, 0},
    {"holder_phone", &st::holderPhone, 72, 195, 132, 11, Req, 10, L, 0},
    {"agent_phone", &st::agentPhone, 325, 195, 132, 11, Opt, 10, L, 0},
    {"holder_caps", &st::holderCaps, 152, 208, 60, 11, Opt, 10, L, 0},
    {"holder_crid", &st::holderCrid, 240, 208, 71, 11, Opt, 10, L, 0},
    {"agent_crid", &st::agentCrid, 355, 208, 89, 11, Opt, 10, L, 0},
    {"owner_crid", &st::ownerCrid, 577, 208, 89, 11, Opt, 10, L, 0},
    {"postoffice", &st::postOffice, 73, 249, 102, 11, Req, 10, L, 0},
    {"mailing_date", &st::mailingDate, 220, 249, 78, 11, Req, 10, L, 0},
    {"fedcode", &st::fedCode, 340, 249, 77, 11, Opt, 10, L, 0},
    {"seq_no", &st::seqNo, 454, 249, 80, 11, Prg, 10, L, 0},
    {"permit_no", &st::permitNo, 560, 249, 68, 11, Req, 10, L, 0},
    {"sacks", nullptr, 660, 255, 20, 11, Prg, 10, R, 0},
    {"postage_imprint", &st::postageType, 71, 281, 9, 9, Req, 8, C, Box},
    {"pc_wt", nullptr, 340, 283, 52, 11, Prg, 10, L, 0},
    {"ssf", &st::ssf, 454, 283, 80, 11, Prg, 10, L, StartsHidden},
    {"postage_meter", &st::postageType, 71, 311, 9, 9, Req, 8, C, Box},
    {"cat_parcel", nullptr, 145, 317, 9, 9, Pln, 8, C, Box | AlwaysMarked},
    {"pc_total", nullptr, 356, 317, 65, 11, Prg, 10, L, 0},
    {"wt_total", nullptr, 454, 317, 80, 11, Prg, 10, L, 0},
    {"dvd", &st::dvd, 324, 346, 10, 11, Opt, 10, C, Box},
    {"move_ancillary", nullptr, 71, 347, 10, 11, Prg, 10, C, Box},
    {"move_alternative", nullptr, 146, 348, 10, 11, Prg, 10, C, Box},
    {"move_multiple", nullptr, 146, 361, 10, 11, Prg, 10, C, Box},
    {"political_yes", &st::political, 464, 368, 9, 9, Opt, 8, C, Box},
    {"political_no", &st::political, 501, 368, 9, 9, Opt, 8, C, Box},
    {"move_ncoa", nullptr, 71, 369, 10, 11, Prg, 10, C, Box},
    {"move_onecode", nullptr, 146, 375, 10, 11, Prg, 10, C, Box},
    {"move_acs", nullptr, 71, 383, 10, 11, Prg, 10, C, Box},
    {"move_alternative_type_1", nullptr, 91, 383, 50, 11, Prg, 10, L, StartsHidden},
    {"move_na", nullptr, 146, 388, 10, 11, Prg, 10, C, Box},
    {"cass_month", &st::cassMonth, 551, 388, 20, 11, Opt, 10, L, 0},
    {"cass_day", &st::cassDay, 573, 388, 20, 11, Opt, 10, L, 0},
    {"cass_year", &st::cassYear, 595, 388, 34, 11, Opt, 10, L, 0},
    {"election_yes", &st::election, 464, 391, 9, 9, Opt, 8, C, Box},
    {"election_no", &st::election, 501, 391, 9, 9, Opt, 8, C, Box},
    {"move_alternative_type_2", nullptr, 91, 394, 50, 11, Prg, 10, L, StartsHidden},
    {"part_a", nullptr, 227, 411, 10, 11, Prg, 10, C, Box},
    {"part_b", nullptr, 256, 411, 10, 11, Prg, 10, C, Box},
    {"part_c", nullptr, 286, 411, 10, 11, Prg, 10, C, Box},
    {"part_s", nullptr, 344, 411, 10, 11, Prg, 10, C, Box},
    {"subtotal", nullptr, 670, 432, 66, 11, Prg, 10, L, 0},
    {"affixed_correct", &st::affixedPrice, 258, 449, 10, 11, Req, 10, C, Box},
    {"affixed_lowest", &st::affixedPrice, 310, 449, 10, 11, Req, 10, C, Box},
    {"affixed_neither", &st::affixedPrice, 360, 449, 10, 11, Req, 10, C, Box},
    {"affixed_pc", nullptr, 415, 453, 40, 11, Prg, 10, L, 0},
    {"affixed_per", nullptr, 495, 453, 50, 11, Prg, 10, L, 0},
    {"affixed_total", nullptr, 670, 454, 66, 11, Prg, 10, L, 0},
    {"incentive_amt", &st::incentiveAmt, 670, 478, 66, 11, Opt, 10, L, 0},
    {"fee_amt", &st::feeAmt, 670, 500, 66, 11, Opt, 10, L, 0},
    {"permit_due", &st::permitDue, 172, 519, 53, 11, Opt, 10, L, 0},
    {"net_due", nullptr, 670, 522, 66, 11, Prg, 10, L, 0},
    {"incentive_type", &st::incentiveType, 181, 648, 56, 11, Opt, 10, L, 0},
    {"fee_type", &st::feeType, 302, 648, 56, 11, Opt, 10, L, 0},
    {"signature_name", &st::signatureName, 364, 732, 149, 11, Req, 10, L, 0},
    {"signature_phone", &st::signaturePhone, 595, 732, 101, 11, Req, 10, L, 0},
    {"version", nullptr, 377, 956, 352, 11, Prg, 10, L, 0},
};

// This form has no affixed, political or election boxes, which is why dataload and refillInfoList
// return early for it. Its one postage box is AlwaysMarked and Plain, so it shows permit imprint
// whatever the settings hold.
const std::vector<Row> rows3605 = {
    {"holder_name", &st::holderName, 70, 124, 260, 11, Req, 10, L, 0},
    {"holder_address", &st::holderAddress, 70, 137, 260, 11, Req, 10, L, 0},
    {"agent_name", &st::agentName, 340, 137, 203, 11, Opt, 10, L, 0},
    {"owner_name", &st::ownerName, 553, 137, 176, 11, Opt, 10, L, 0},
    {"holder_citystzip", &st::holderCityStZip, 70, 150, 260, 11, Req, 10, L, 0},
    {"agent_address", &st::agentAddress, 340, 150, 203, 11, Opt, 10, L, 0},
    {"owner_address", &st::ownerAddress, 553, 150, 176, 11, Opt, 10, L, 0},
    {"holder_email", &st::holderEmail, 70, 163, 259, 11, Opt, 10, L, 0},
    {"agent_citystzip", &st::agentCityStZip, 340, 163, 203, 11, Opt, 10, L, 0},
    {"owner_citystzip", &st::ownerCityStZip, 553, 163, 176, 11, Opt, 10, L, 0},
    {"holder_phone", &st::holderPhone, 70, 177, 89, 11, Req, 10, L, 0},
    {"agent_phone", &st::agentPhone, 340, 177, 102, 11, Opt, 10, L, 0},
    {"holder_caps", &st::holderCaps, 151, 190, 66, 11, Opt, 10, L, 0},
    {"holder_crid", &st::holderCrid, 254, 190, 73, 11, Opt, 10, L, 0},
    {"agent_crid", &st::agentCrid, 367, 190, 65, 11, Opt, 10, L, 0},
    {"owner_crid", &st::ownerCrid, 581, 190, 68, 11, Opt, 10, L, 0},
    {"postoffice", &st::postOffice, 70, 231, 124, 11, Req, 10, L, 0},
    {"mailing_date", &st::mailingDate, 229, 231, 78, 11, Req, 10, L, 0},
    {"fedcode", &st::fedCode, 340, 231, 77, 11, Opt, 10, L, 0},
    {"seq_no", &st::seqNo, 452, 231, 82, 11, Opt, 10, L, 0},
    {"hpu", &st::holdForPickup, 592, 237, 37, 11, Opt, 10, L, 0},
    {"sacks", nullptr, 655, 241, 20, 11, Prg, 10, R, 0},
    {"postage_imprint", &st::postageType, 71, 260, 9, 10, Pln, 8, C, Box | AlwaysMarked},
    {"pc_total", nullptr, 384, 261, 58, 11, Prg, 10, L, 0},
    {"ssf", &st::ssf, 452, 261, 80, 11, Prg, 10, L, 0},
    {"cat_irreg", nullptr, 207, 275, 9, 10, Prg, 7, C, Box},
    {"cat_mach", nullptr, 207, 288, 9, 10, Prg, 7, C, Box},
    {"wt_total", nullptr, 346, 290, 72, 11, Prg, 10, L, 0},
    {"permit_no", &st::permitNo, 452, 290, 81, 11, Req, 10, L, 0},
    {"pc_wt", nullptr, 408, 315, 75, 11, Prg, 10, L, 0},
    {"pkg_based_pc", nullptr, 207, 318, 9, 10, Prg, 7, C, Box},
    {"del_con", &st::delCon, 557, 318, 10, 11, Opt, 10, C, Box},
    {"pkg_based_wt", nullptr, 207, 332, 9, 10, Prg, 7, C, Box},
    {"sig_con", &st::sigCon, 557, 332, 10, 11, Opt, 10, C, Box},
    {"cass_month", &st::cassMonth, 73, 337, 25, 11, Opt, 10, L, 0},
    {"cass_day", &st::cassDay, 105, 337, 25, 11, Opt, 10, L, 0},
    {"cass_year", &st::cassYear, 141, 337, 41, 11, Opt, 10, L, 0},
    {"pkg_based_both", nullptr, 207, 346, 9, 10, Prg, 7, C, Box},
    {"part_a", nullptr, 227, 367, 10, 11, Prg, 10, C, Box},
    {"part_e", nullptr, 343, 367, 10, 11, Prg, 10, C, Box},
    {"part_s", nullptr, 372, 367, 10, 11, Prg, 10, C, Box},
    {"subtotal", nullptr, 662, 390, 70, 11, Prg, 10, L, 0},
    {"affixed_total", nullptr, 662, 412, 70, 11, Prg, 10, L, 0},
    {"incentive_amt", &st::incentiveAmt, 662, 434, 70, 11, Opt, 10, L, 0},
    {"fee_amt", &st::feeAmt, 662, 456, 70, 11, Opt, 10, L, 0},
    {"net_due", nullptr, 662, 478, 70, 11, Prg, 10, L, 0},
    {"incentive_type", &st::incentiveType, 182, 619, 67, 11, Opt, 10, L, 0},
    {"fee_type", &st::feeType, 300, 619, 69, 11, Opt, 10, L, 0},
    {"signature_name", &st::signatureName, 364, 718, 149, 11, Req, 10, L, 0},
    {"signature_phone", &st::signaturePhone, 587, 718, 101, 11, Req, 10, L, 0},
    {"version", nullptr, 377, 956, 352, 11, Prg, 10, L, 0},
};

struct Caption {
    // Points at a string literal, so the pointer stays valid for the whole run and can be copied
    // into the field lists.
    const char* text;
    CaptionAt at;
};

// The captions the facsimile pages print beside the fields, written for this program; the same
// field has the same caption on every form.
Caption fieldCaption(const QString& name)
{
    // Built once, at the first call, and then only read. It covers the names of all three forms
    // together, so some entries, such as hpu or cat_parcel, are used by one form alone.
    static const QHash<QString, Caption> captions = {
        {QStringLiteral("holder_name"), {"Permit holder: name, address, city, state, ZIP, phone, e-mail", CaptionAt::Above}},
        {QStringLiteral("agent_name"), {"Mailing agent (when not the permit holder)", CaptionAt::Above}},
        {QStringLiteral("owner_name"), {"Mail owner (when not the permit holder)", CaptionAt::Above}},
        {QStringLiteral("holder_phone"), {"Phone", CaptionAt::Left}},
        {QStringLiteral("holder_email_long"), {"E-mail", CaptionAt::Left}},
        {QStringLiteral("holder_email"), {"E-mail", CaptionAt::Left}},
        {QStringLiteral("holder_email_short"), {"E-mail", CaptionAt::Left}},
        {QStringLiteral("holder_nonprofit"), {"Nonprofit no.", CaptionAt::Left}},
        {QStringLiteral("owner_nonprofit"), {"Nonprofit no.", CaptionAt::Left}},
        {QStringLiteral("agent_phone"), {"Phone", CaptionAt::Right}},
        {QStringLiteral("holder_caps"), {"CAPS ref. no.", CaptionAt::Left}},
        {QStringLiteral("holder_crid"), {"CRID", CaptionAt::Left}},
        {QStringLiteral("agent_crid"), {"CRID", CaptionAt::Left}},
        {QStringLiteral("owner_crid"), {"CRID", CaptionAt::Left}},
        {QStringLiteral("postoffice"), {"Post office of mailing", CaptionAt::Above}},
        {QStringLiteral("mailing_date"), {"Date of mailing", CaptionAt::Above}},
        {QStringLiteral("fedcode"), {"Federal agency cost code", CaptionAt::Above}},
        {QStringLiteral("seq_no"), {"Statement sequence no.", CaptionAt::Above}},
        {QStringLiteral("permit_no"), {"Permit no.", CaptionAt::Above}},
        {QStringLiteral("sacks"), {"Sacks", CaptionAt::Right}},
        {QStringLiteral("hpu"), {"Hold For Pickup pieces", CaptionAt::Above}},
        {QStringLiteral("cass_month"), {"Coding date (mm dd yyyy)", CaptionAt::Above}},
        {QStringLiteral("stats_month"), {"Delivery statistics date (mm dd yyyy)", CaptionAt::Above}},
        {QStringLiteral("pc_total"), {"Total pieces", CaptionAt::Above}},
        {QStringLiteral("ssf"), {"SSF transaction no.", CaptionAt::Above}},
        {QStringLiteral("wt_total"), {"Total weight (lb)", CaptionAt::Above}},
        {QStringLiteral("pc_wt"), {"Weight of one piece (lb)", CaptionAt::Above}},
        {QStringLiteral("postage_imprint"), {"Permit imprint", CaptionAt::Right}},
        {QStringLiteral("postage_precancel"), {"Precanceled stamps", CaptionAt::Right}},
        {QStringLiteral("postage_meter"), {"Postage meter", CaptionAt::Right}},
        {QStringLiteral("cat_mach"), {"Machinable", CaptionAt::Right}},
        {QStringLiteral("cat_irreg"), {"Irregular", CaptionAt::Right}},
        {QStringLiteral("cat_market"), {"Marketing parcels", CaptionAt::Right}},
        {QStringLiteral("cat_parcel"), {"Parcels", CaptionAt::Right}},
        {QStringLiteral("sample_check"), {"Product samples", CaptionAt::Right}},
        {QStringLiteral("sample_percent"), {"% samples", CaptionAt::Right}},
        {QStringLiteral("dvd"), {"Holds a disc", CaptionAt::Right}},
        {QStringLiteral("move_ancillary"), {"Ancillary", CaptionAt::Right}},
        {QStringLiteral("move_ncoa"), {"NCOA", CaptionAt::Right}},
        {QStringLiteral("move_acs"), {"ACS", CaptionAt::Right}},
        {QStringLiteral("move_alternative"), {"Alternative", CaptionAt::Right}},
        {QStringLiteral("move_multiple"), {"Several", CaptionAt::Right}},
        {QStringLiteral("move_onecode"), {"OneCode ACS", CaptionAt::Right}},
        {QStringLiteral("move_na"), {"Exempt", CaptionAt::Right}},
        {QStringLiteral("political_yes"), {"Yes", CaptionAt::Right}},
        {QStringLiteral("political_no"), {"No", CaptionAt::Right}},
        {QStringLiteral("election_yes"), {"Yes", CaptionAt::Right}},
        {QStringLiteral("election_no"), {"No", CaptionAt::Right}},
        {QStringLiteral("part_a"), {"A", CaptionAt::Right}},
        {QStringLiteral("part_b"), {"B", CaptionAt::Right}},
        {QStringLiteral("part_c"), {"C", CaptionAt::Right}},
        {QStringLiteral("part_d"), {"D", CaptionAt::Right}},
        {QStringLiteral("part_e"), {"E", CaptionAt::Right}},
        {QStringLiteral("part_g"), {"G", CaptionAt::Right}},
        {QStringLiteral("part_i"), {"I", CaptionAt::Right}},
        {QStringLiteral("part_j"), {"J", CaptionAt::Right}},
        {QStringLiteral("part_s"), {"S", CaptionAt::Right}},
        {QStringLiteral("subtotal"), {"1. Postage of the parts", CaptionAt::Left}},
        {QStringLiteral("affixed_correct"), {"Correct", CaptionAt::Right}},
        {QStringLiteral("affixed_lowest"), {"Lowest", CaptionAt::Right}},
        {QStringLiteral("affixed_neither"), {"Neither", CaptionAt::Right}},
        {QStringLiteral("affixed_total"), {"2. Postage affixed", CaptionAt::Left}},
        {QStringLiteral("affixed_pc"), {"Pieces", CaptionAt::Above}},
        {QStringLiteral("affixed_per"), {"Per piece", CaptionAt::Above}},
        {QStringLiteral("incentive_amt"), {"3. Incentive or discount", CaptionAt::Left}},
        {QStringLiteral("fee_amt"), {"4. Fees", CaptionAt::Left}},
        {QStringLiteral("permit_due"), {"Permit no. for postage due", CaptionAt::Left}},
        {QStringLiteral("net_due"), {"5. Net postage due", CaptionAt::Left}},
        {QStringLiteral("incentive_type"), {"Incentive claimed", CaptionAt::Above}},
        {QStringLiteral("fee_type"), {"Fee claimed", CaptionAt::Above}},
        {QStringLiteral("signature_name"), {"Printed name of the signer", CaptionAt::Above}},
        {QStringLiteral("signature_phone"), {"Signer's phone", CaptionAt::Above}},
        {QStringLiteral("del_con"), {"DelCon labels", CaptionAt::Left}},
        {QStringLiteral("sig_con"), {"SigCon labels", CaptionAt::Left}},
        {QStringLiteral("pkg_based_pc"), {"Packages by piece count", CaptionAt::Right}},
        {QStringLiteral("pkg_based_wt"), {"Packages by weight", CaptionAt::Right}},
        {QStringLiteral("pkg_based_both"), {"Packages by both", CaptionAt::Right}},
    };
    // A name without an entry is normal and gets an empty caption. cass_day and cass_year have
    // none because the caption of cass_month speaks for all three date parts, and holder_address
    // is covered by that of holder_name.
    const auto found = captions.constFind(name);
    return found == captions.constEnd() ? Caption{"", CaptionAt::None} : *found;
}

// Joins each row with its caption and keeps the order of the table. The row tables must already be
// constructed when this runs, so formFields should not be called from the static initialiser of
// another source file.
std::vector<FieldSpec> build(const std::vector<Row>& rows)
{
    std::vector<FieldSpec> fields;
    fields.reserve(rows.size());
    for (const Row& r : rows) {
        const Caption c = fieldCaption(QString::fromLatin1(r.name));
        // The values are matched to the members of FieldSpec by position. A member added or moved
        // there needs the same change here, and two neighbours of the same type, like x and y,
        // could be swapped without an error.
        fields.push_back({r.name, r.line, r.x, r.y, r.w, r.h, r.style, r.font, r.align, r.flags, c.text, c.at});
    }
    return fields;
}

// The three-way and yes/no boxes: a line shown as one marked box among several.
struct Choice {
    // The field name of the box, which must match a name in the row tables.
    const char* box;
    // The word stored in the settings when this box is the marked one. It is held by address and
    // read at the time of use, so the words are not copied into the tables.
    const QString* word;
};

// The date parts a dialog pads when it stores them.
bool isMonthOrDay(const QString& name)
{
    // Goes by field name and not by line, so a new date field has to be added here, or to isYear,
    // to be padded in refillInfoList.
    return name == u"cass_month" || name == u"cass_day" || name == u"stats_month" || name == u"stats_day";
}
bool isYear(const QString& name)
{
    return name == u"cass_year" || name == u"stats_year";
}

// Lines a form's dialog shows through a single edit of its own (every field with a line but the
// boxes of lines 6, 8, 52 and 53, which are choices, and the e-mail of PS Form 3602, which has two
// places).
bool isChoiceLine(const jobdata::SettingsLine* line)
{
    // Lines are told apart by address. A row must therefore point at the st:: object itself,
    // because a copy with equal contents would not be seen as a choice and its raw word would be
    // put into each of its boxes.
    return line == &st::postageType || line == &st::affixedPrice || line == &st::political
           || line == &st::election;
}

// The order decides between several marked boxes, since refillChoice lets the last one win. With
// precancel and meter both marked, the meter is stored.
const std::vector<Choice>& postageChoices()
{
    static const std::vector<Choice> c = {{"postage_imprint", &jobdata::postageImprint},
                                          {"postage_precancel", &jobdata::postagePrecancel},
                                          {"postage_meter", &jobdata::postageMeter}};
    return c;
}
const std::vector<Choice>& affixedChoices()
{
    static const std::vector<Choice> c = {{"affixed_correct", &jobdata::affixedCorrect},
                                          {"affixed_lowest", &jobdata::affixedLowest},
                                          {"affixed_neither", &jobdata::affixedNeither}};
    return c;
}

// The text of a choice box is either boxMark or empty; the refill functions and firstFailedRule
// compare with boxMark exactly.
QString mark(bool on)
{
    return on ? jobdata::boxMark : QString();
}

// The e-mail field of PS Form 3602 that shows for the price category.
const char* email3602(bool nonprofit)
{
    // Has to agree with the NP and RG flags of the two e-mail rows. If it named the hidden one,
    // the user's text would go into a field that is neither loaded nor stored.
    return nonprofit ? "holder_email_short" : "holder_email_long";
}

// Sets every box of the group, the unmarked ones to empty text, so marks left from an earlier
// value do not remain. A stored word that matches no choice leaves the whole group unmarked, and
// firstFailedRule then asks for the postage type or the affixed price.
void loadChoice(FieldTexts& t, const std::vector<Choice>& choices, const QString& stored)
{
    for (const Choice& c : choices)
        t.insert(QString::fromLatin1(c.box), mark(stored == *c.word));
}

// The last marked box names the word; with none marked the line keeps its value.
void refillChoice(jobdata::Settings& settings, const FieldTexts& t, const std::vector<Choice>& choices,
                  const jobdata::SettingsLine& line)
{
    // There is no break on purpose of the rule above: each marked box sets the line in turn, and
    // the final one stays.
    for (const Choice& c : choices) {
        if (t.value(QString::fromLatin1(c.box)) == jobdata::boxMark)
            line.set(settings, *c.word);
    }
}

// Exactly one of the two boxes is marked after this. Anything other than answerYes, an empty line
// included, shows as No.
void loadYesNo(const jobdata::Settings& settings, FieldTexts& t, const char* yes, const char* no,
               const jobdata::SettingsLine& line)
{
    const bool y = line.text(settings) == jobdata::answerYes;
    t.insert(QString::fromLatin1(yes), mark(y));
    t.insert(QString::fromLatin1(no), mark(!y));
}

// Looks at the yes box alone. With neither box marked the line becomes answerNo, unlike
// refillChoice, which would leave it as it was.
void refillYesNo(jobdata::Settings& settings, const FieldTexts& t, const char* yes, const jobdata::SettingsLine& line)
{
    line.set(settings, t.value(QString::fromLatin1(yes)) == jobdata::boxMark ? jobdata::answerYes : jobdata::answerNo);
}

} // namespace

// Compares the whole text, so "2", an empty string or "0" with a space beside it gives nullopt,
// and the caller must handle having no form. Classes "3" and "4" share one form.
std::optional<StatementForm> formOfMailClass(const QString& mailClass)
{
    if (mailClass == u"0")
        return StatementForm::PS3602;
    if (mailClass == u"1")
        return StatementForm::PS3600;
    if (mailClass == u"3" || mailClass == u"4")
        return StatementForm::PS3605;
    return std::nullopt;
}

// The three lists are built together at the first call and live until the program ends. References
// to them, and the pointers findField hands out, therefore stay valid and may be kept.
const std::vector<FieldSpec>& formFields(StatementForm form)
{
    static const std::vector<FieldSpec> f3602 = build(rows3602);
    static const std::vector<FieldSpec> f3600 = build(rows3600);
    static const std::vector<FieldSpec> f3605 = build(rows3605);
    switch (form) {
    case StatementForm::PS3602: return f3602;
    case StatementForm::PS3600: return f3600;
    // Leaves the switch for the return below it, so the function has a return on every path. With
    // no default label, a compiler can warn when a new form is added to the enum without a case.
    case StatementForm::PS3605: break;
    }
    return f3605;
}

// Searches in table order and returns a pointer into the lasting list, or null when the form lacks
// the field. For example, "holder_nonprofit" is found on PS3602 and gives null on PS3600, which
// firstFailedRule uses to skip rules.
const FieldSpec* findField(StatementForm form, const QString& name)
{
    for (const FieldSpec& f : formFields(form)) {
        if (name == QLatin1String(f.name))
            return &f;
    }
    return nullptr;
}

// StartsHidden outranks the price category, so such a field is hidden for both. With nonprofit
// true, holder_email_short shows and holder_email_long does not; with false it is the other way
// round.
bool shownAtStart(const FieldSpec& field, bool nonprofit)
{
    if (field.flags & StartsHidden)
        return false;
    if (field.flags & NonprofitOnly)
        return nonprofit;
    if (field.flags & RegularOnly)
        return !nonprofit;
    return true;
}

// The Program style keeps out boxes the user marks, such as dvd, and the Plain ones that dataload
// marks itself, such as cat_parcel. The price category is not looked at: cat_mach on PS3602 counts
// even when regular rates hide it.
bool markedByProgram(const FieldSpec& field)
{
    return field.isBox() && field.style == FieldStyle::Program && !(field.flags & StartsHidden);
}

// Returns texts for the fields backed by a line and for the choice boxes. Fields without a line,
// such as sacks or net_due, get no entry unless they are AlwaysMarked. The mailing date and ssf
// are left out too, and the caller has to add both before refillInfoList, which would otherwise
// store them as empty.
FieldTexts dataload(const jobdata::Settings& settings, StatementForm form, bool nonprofit)
{
    FieldTexts t;
    for (const FieldSpec& f : formFields(form)) {
        const QString name = QString::fromLatin1(f.name);
        // Safe from being overwritten below: the marked rows have either no line or a choice line,
        // and both kinds are passed over by the next test.
        if (f.flags & AlwaysMarked)
            t.insert(name, jobdata::boxMark);
        // Choice lines hold a word, not a box mark, so they are handled after the loop. The
        // mailing date needs the current day, which this function does not receive.
        if (!f.line || isChoiceLine(f.line) || f.line == &st::mailingDate || f.line == &st::ssf)
            continue;
        // The e-mail field that is not shown gets no entry at all, so the map holds the address
        // under one name.
        if (f.line == &st::holderEmail && form == StatementForm::PS3602 && name != QLatin1String(email3602(nonprofit)))
            continue;
        // Fields hidden by the price category are loaded as well. A nonprofit number thus stays in
        // the map during a job at regular rates, and storing the map does not erase it. Boxes with
        // a line of their own, like dvd or del_con, take the stored text as it is.
        t.insert(name, f.line->text(settings));
    }
    // The permit number and postage the papers print, until the user enters others here.
    if (t.contains(QStringLiteral("permit_no")))
        t.insert(QStringLiteral("permit_no"), jobdata::statementPermitNumber(settings));
    const QString stored = jobdata::postageType(settings);
    switch (form) {
    case StatementForm::PS3602:
        loadChoice(t, postageChoices(), stored);
        break;
    case StatementForm::PS3600: {
        // This form has no precanceled stamps: they show as the permit imprint they are paid by.
        t.insert(QStringLiteral("postage_imprint"),
                 mark(stored == jobdata::postageImprint || stored == jobdata::postagePrecancel));
        // The two boxes are set by hand because loadChoice ties a box to one word, while the
        // imprint box here stands for two. It would also add an entry for a precancel box that
        // this form does not have.
        t.insert(QStringLiteral("postage_meter"), mark(stored == jobdata::postageMeter));
        break;
    }
    case StatementForm::PS3605:
        // The imprint box was already marked in the loop, and the groups below have no fields on
        // this form.
        return t;
    }
    loadChoice(t, affixedChoices(), st::affixedPrice.text(settings));
    loadYesNo(settings, t, "political_yes", "political_no", st::political);
    loadYesNo(settings, t, "election_yes", "election_no", st::election);
    return t;
}

// The counterpart of dataload. The map is changed too: padded date parts are written back to it,
// so a caller that shows the map again shows what was stored. The form and nonprofit arguments
// must be the ones given to dataload, or the e-mail is looked up under the wrong name.
void refillInfoList(jobdata::Settings& settings, StatementForm form, bool nonprofit, FieldTexts& t)
{
    for (const FieldSpec& f : formFields(form)) {
        const QString name = QString::fromLatin1(f.name);
        if (!f.line || isChoiceLine(f.line))
            continue;
        // Without this test the e-mail would be lost at nonprofit rates: the row
        // holder_email_short stores the address, then the later row holder_email_long, which has
        // no entry in the map, would store an empty text in the same line.
        if (f.line == &st::holderEmail && form == StatementForm::PS3602 && name != QLatin1String(email3602(nonprofit)))
            continue;
        // A name missing from the map reads as empty, and the line is then emptied. The map must
        // therefore hold every field of the form that has a line, not just those the user changed.
        QString value = t.value(name);
        if (isMonthOrDay(name))
            value = jobdata::padMonthOrDay(value);
        else if (isYear(name))
            value = jobdata::padYear(value);
        t.insert(name, value);
        // This includes permit_no, so the number that dataload took from statementPermitNumber is
        // written into the statement line even when the user did not touch it.
        f.line->set(settings, value);
    }
    switch (form) {
    case StatementForm::PS3602:
        refillChoice(settings, t, postageChoices(), st::postageType);
        break;
    case StatementForm::PS3600:
        // A stored precancel was shown by dataload as a marked imprint box, so storing this form
        // turns it into postageImprint. With neither box marked the line keeps its old word.
        refillChoice(settings, t, {{"postage_imprint", &jobdata::postageImprint}, {"postage_meter", &jobdata::postageMeter}},
                     st::postageType);
        break;
    case StatementForm::PS3605:
        // The only postage this form takes is permit imprint.
        st::postageType.set(settings, jobdata::postageImprint);
        // The affixed, political and election lines are left as they are, so answers given on
        // another form survive. Running on would set the last two to No, because their boxes are
        // missing here.
        return;
    }
    // An unmarked group keeps the stored price; the yes/no lines below are written in either case.
    refillChoice(settings, t, affixedChoices(), st::affixedPrice);
    refillYesNo(settings, t, "political_yes", st::political);
    refillYesNo(settings, t, "election_yes", st::election);
}

// Gives the text to show in the date field without storing it. A stored date of today or later is
// returned exactly as it was typed. One that lies in the past, is empty or cannot be read gives
// way to today, so yesterday's mailing does not lend its date to a new one.
QString shownMailingDate(const jobdata::Settings& settings, const QDate& today, const QLocale& locale)
{
    const QString stored = st::mailingDate.text(settings);
    const QDate date = jobdata::parseStatementDate(stored, locale);
    if (date.isValid() && date >= today)
        return stored;
    // The field takes digits, "/" and "-" only: a locale that writes the month as a name gets the
    // month-first numeric form, which every reading of the date accepts.
    static const QRegularExpression typable(QStringLiteral("^[0-9/-]{1,10}$"));
    const QString text = jobdata::statementDateText(today, locale);
    // A text like "5 Mar 2030" or "05.03.2030" does not match, because of the letters, spaces or
    // periods, and becomes "03/05/2030". That form has exactly the 10 characters the pattern
    // allows.
    return typable.match(text).hasMatch() ? text : today.toString(QStringLiteral("MM/dd/yyyy"));
}

// Accepts ".402", "1.40" and "12.50"; refuses "5", "1.5", "1,50" and "-1.50". An empty text is
// refused as well, so callers with an optional amount must test for empty first.
bool wellFormedAmount(const QString& text)
{
    // At least two decimals after one point, and nothing but digits around it: "1.2.3" or "..."
    // would be stored and fail every later reading of the amount.
    static const QRegularExpression amount(QStringLiteral("^[0-9]*\\.[0-9]{2,}$"));
    return amount.match(text).hasMatch();
}

// Tests the rules one by one and returns the first that fails, as a message with the name of the
// field it concerns, or nullopt when all pass. The order of the tests is thus the order in which a
// user meets the messages. The visible callback says what the dialog shows at the moment, which
// can differ from shownAtStart.
std::optional<RuleFailure> firstFailedRule(StatementForm form, const FieldTexts& t,
                                           const std::function<bool(const QString&)>& visible,
                                           const QLocale& locale)
{
    // Tells a field the form lacks from one left empty, because text gives an empty string for
    // both.
    const auto has = [&](const char* name) { return findField(form, QString::fromLatin1(name)) != nullptr; };
    const auto text = [&](const char* name) { return t.value(QString::fromLatin1(name)); };
    const auto empty = [&](const char* name) { return text(name).isEmpty(); };
    const auto marked = [&](const char* name) { return text(name) == jobdata::boxMark; };
    // Wraps the result in the optional here, so each rule can return it in one line. The field
    // name must be one that the form has, since the caller receives it as the place of the
    // problem.
    const auto failure = [](const char* message, const char* field) {
        return std::optional<RuleFailure>(RuleFailure{QString::fromUtf8(message), QString::fromLatin1(field)});
    };

    if (empty("holder_name"))
        return failure("The name of the permit holder must be filled in.", "holder_name");
    if (empty("holder_address"))
        return failure("The address of the permit holder must be filled in.", "holder_address");
    if (empty("holder_citystzip"))
        return failure("The city, state and zip of the permit holder must be filled in.", "holder_citystzip");
    if (empty("holder_phone"))
        return failure("The phone number of the permit holder must be filled in.", "holder_phone");
    // The test for has comes first, so visible is not asked about a field the form does not have.
    // One number is enough: an empty holder_nonprofit passes when owner_nonprofit is filled in.
    if (has("holder_nonprofit") && visible(QStringLiteral("holder_nonprofit")) && empty("holder_nonprofit")
        && empty("owner_nonprofit"))
        return failure("The nonprofit authorization number of the permit holder or of the mail owner must be filled "
                       "in if you want to use nonprofit rates. You selected nonprofit rates on the Mail Categories "
                       "screen.",
                       "holder_nonprofit");
    if (empty("postoffice"))
        return failure("The post office of mailing must be filled in.", "postoffice");
    if (empty("mailing_date"))
        return failure("The date of mailing must be filled in.", "mailing_date");
    // Comes after the test for empty, so a missing date gets its own message and not the one about
    // the format. It reads the date with the same function as shownMailingDate; given the same
    // locale, a text kept there is accepted here.
    if (!jobdata::parseStatementDate(text("mailing_date"), locale).isValid())
        return failure("The mailing date you have entered is an invalid date. It should look like mm/dd/yyyy or be in "
                       "the date format your computer uses (like dd/mm/yy), if different.",
                       "mailing_date");
    // PS3605 is left out because its postage is fixed. The precancel box counts just where the
    // form has one, and the failure names the imprint box, which both other forms have.
    if (form != StatementForm::PS3605 && !marked("postage_imprint") && !marked("postage_meter")
        && !(has("postage_precancel") && marked("postage_precancel")))
        return failure("The type of postage must be filled in.", "postage_imprint");
    if (empty("permit_no"))
        return failure("The permit number must be filled in.", "permit_no");
    // PS3605 has no such boxes and skips this rule, as does a form whose affixed boxes the dialog
    // hides at the moment. One marked box of the three is enough.
    if (has("affixed_correct") && visible(QStringLiteral("affixed_correct")) && !marked("affixed_correct")
        && !marked("affixed_lowest") && !marked("affixed_neither"))
        return failure("The price at which postage affixed must be filled in.", "affixed_correct");
    // An empty amount is allowed, and a type without an amount passes too. Once there is an
    // amount, its form is checked before its type: "1.5" with no type gets the message about the
    // decimal point first, and "1.50" with no type then gets the one below.
    if (!empty("incentive_amt") && !wellFormedAmount(text("incentive_amt")))
        return failure("The incentive amount must be numbers with a decimal point, like .402 or 1.40 .",
                       "incentive_amt");
    if (!empty("incentive_amt") && empty("incentive_type"))
        return failure("If you enter an incentive amount, you must list the type of incentive in the space provided "
                       "in the signature area.",
                       "incentive_type");
    // The fee follows the same two steps as the incentive. Both amounts are checked as text, and
    // no number is computed from them here.
    if (!empty("fee_amt") && !wellFormedAmount(text("fee_amt")))
        return failure("The fee amount must be numbers with a decimal point, like .402 or 1.40 .", "fee_amt");
    if (!empty("fee_amt") && empty("fee_type"))
        return failure("If you enter an fee amount, you must list the type of fee in the space provided in the "
                       "signature area.",
                       "fee_type");
    if (empty("signature_name"))
        return failure("The name of the person signing the form must be filled in.", "signature_name");
    if (empty("signature_phone"))
        return failure("The phone number of the person signing the form must be filled in.", "signature_phone");
    // Reached when no rule failed. The map has not been changed, so storing it remains a separate
    // call to refillInfoList.
    return std::nullopt;
}

} // namespace statements
