// Every function of the spreadsheet formula language, with how its value depends on where the rows
// of its ranges stand: a function not listed here is one this program does not know, and a
// formula that calls it keeps the rows where they are.
#include "workbook/references.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <string_view>

namespace workbook {

namespace {

// One entry pairs a name with its order, so that a function and its class stand side by side in
// the table. The order-free functions need no such pair, since they share one class, and are kept
// as bare names.
struct KnownFunction {
    // Written in upper case and without a file prefix, because functionOrder strips the prefix and
    // raises the case before it looks a name up. An entry spelled "_xlfn.SORT" or "Sort" would not
    // be found, and the function would count as Unknown.
    std::string_view name;
    // Copied as it stands into the lookup table, and from there handed to whoever asks through
    // functionOrder or biffFunctionOrder.
    FunctionOrder order;
};

// Short names for the two classes that fill the bulk of the table below; the rarer classes are
// spelled out in full there, so that they stand out.
constexpr auto O = FunctionOrder::Order;
constexpr auto P = FunctionOrder::Pairs;

// Functions whose value depends on the order of the rows of their ranges, or that pair rows.
constexpr std::array orderFunctions{
    // The n-th row, the place of a match, a search that stops at the first match or halves a
    // sorted range.
    KnownFunction{"INDEX", FunctionOrder::Lookup}, KnownFunction{"MATCH", FunctionOrder::Lookup},
    KnownFunction{"XMATCH", FunctionOrder::Lookup}, KnownFunction{"VLOOKUP", FunctionOrder::Lookup},
    KnownFunction{"XLOOKUP", FunctionOrder::Lookup}, KnownFunction{"LOOKUP", O}, KnownFunction{"HLOOKUP", O},
    KnownFunction{"ROW", FunctionOrder::OwnRow}, KnownFunction{"CELL", FunctionOrder::OwnRow},
    KnownFunction{"OFFSET", FunctionOrder::Steps}, KnownFunction{"INDIRECT", FunctionOrder::Text},
    // The first of tied values, a value weighed by its place, the first payment as the start.
    KnownFunction{"MODE", O}, KnownFunction{"MODE.SNGL", O}, KnownFunction{"MODE.MULT", O},
    KnownFunction{"NPV", O}, KnownFunction{"IRR", O}, KnownFunction{"MIRR", O}, KnownFunction{"XNPV", O},
    KnownFunction{"XIRR", O}, KnownFunction{"SERIESSUM", O}, KnownFunction{"FORMULATEXT", O},
    // Fits whose x values default to the rows' places, matrices.
    KnownFunction{"LINEST", O}, KnownFunction{"LOGEST", O}, KnownFunction{"TREND", O},
    KnownFunction{"GROWTH", O}, KnownFunction{"MMULT", O}, KnownFunction{"MDETERM", O},
    KnownFunction{"MINVERSE", O},
    // A text or an array made in row order.
    KnownFunction{"CONCAT", O}, KnownFunction{"TEXTJOIN", O}, KnownFunction{"PHONETIC", O},
    KnownFunction{"ARRAYTOTEXT", O}, KnownFunction{"TRANSPOSE", O}, KnownFunction{"FILTER", O},
    KnownFunction{"SORT", O}, KnownFunction{"SORTBY", O}, KnownFunction{"UNIQUE", O}, KnownFunction{"TAKE", O},
    KnownFunction{"DROP", O}, KnownFunction{"CHOOSEROWS", O}, KnownFunction{"CHOOSECOLS", O},
    KnownFunction{"TOCOL", O}, KnownFunction{"TOROW", O}, KnownFunction{"WRAPROWS", O},
    KnownFunction{"WRAPCOLS", O}, KnownFunction{"VSTACK", O}, KnownFunction{"HSTACK", O},
    KnownFunction{"EXPAND", O}, KnownFunction{"TRIMRANGE", O}, KnownFunction{"GROUPBY", O},
    KnownFunction{"PIVOTBY", O},
    // Each row or value in turn, the result in row order or carried from one row to the next.
    KnownFunction{"SCAN", O}, KnownFunction{"REDUCE", O}, KnownFunction{"BYROW", O},
    KnownFunction{"BYCOL", O}, KnownFunction{"MAP", O},
    // Whatever another program or a macro makes of the cells.
    KnownFunction{"RTD", FunctionOrder::Unknown}, KnownFunction{"CALL", FunctionOrder::Unknown},
    KnownFunction{"REGISTER.ID", FunctionOrder::Unknown}, KnownFunction{"EVALUATE", FunctionOrder::Unknown},
    // Ranges paired row by row.
    KnownFunction{"SUMPRODUCT", P}, KnownFunction{"SUMX2MY2", P}, KnownFunction{"SUMX2PY2", P},
    KnownFunction{"SUMXMY2", P}, KnownFunction{"CORREL", P}, KnownFunction{"PEARSON", P}, KnownFunction{"RSQ", P},
    KnownFunction{"SLOPE", P}, KnownFunction{"INTERCEPT", P}, KnownFunction{"STEYX", P},
    KnownFunction{"COVAR", P}, KnownFunction{"COVARIANCE.P", P}, KnownFunction{"COVARIANCE.S", P},
    KnownFunction{"FORECAST", P}, KnownFunction{"FORECAST.LINEAR", P}, KnownFunction{"FORECAST.ETS", P},
    KnownFunction{"FORECAST.ETS.CONFINT", P}, KnownFunction{"FORECAST.ETS.SEASONALITY", P},
    KnownFunction{"FORECAST.ETS.STAT", P}, KnownFunction{"TTEST", P}, KnownFunction{"T.TEST", P},
    KnownFunction{"CHITEST", P}, KnownFunction{"CHISQ.TEST", P}, KnownFunction{"PROB", P},
    KnownFunction{"SUMIF", P}, KnownFunction{"SUMIFS", P}, KnownFunction{"AVERAGEIF", P},
    KnownFunction{"AVERAGEIFS", P}, KnownFunction{"COUNTIFS", P}, KnownFunction{"MAXIFS", P},
    KnownFunction{"MINIFS", P},
};

// Functions whose value does not depend on the order of the rows: they take the values of their
// ranges as a whole (totals, counts, extremes, ranks, percentiles, the database functions, which
// find one record or none), or take single values.
constexpr std::string_view orderFreeFunctions[] = {
    "ABS", "ACCRINT", "ACCRINTM", "ACOS", "ACOSH", "ACOT", "ACOTH", "ADDRESS", "AGGREGATE", "AMORDEGRC",
    "AMORLINC", "AND", "ARABIC", "AREAS", "ASC", "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH", "AVEDEV", "AVERAGE",
    "AVERAGEA", "BAHTTEXT", "BASE", "BESSELI", "BESSELJ", "BESSELK", "BESSELY", "BETA.DIST", "BETA.INV",
    "BETADIST", "BETAINV", "BIN2DEC", "BIN2HEX", "BIN2OCT", "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV",
    "BINOMDIST", "BITAND", "BITLSHIFT", "BITOR", "BITRSHIFT", "BITXOR", "CEILING", "CEILING.MATH",
    "CEILING.PRECISE", "CHAR", "CHIDIST", "CHIINV", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT",
    "CHOOSE", "CLEAN", "CODE", "COLUMN", "COLUMNS", "COMBIN", "COMBINA", "COMPLEX", "CONCATENATE", "CONFIDENCE",
    "CONFIDENCE.NORM", "CONFIDENCE.T", "CONVERT", "COS", "COSH", "COT", "COTH", "COUNT", "COUNTA", "COUNTBLANK",
    "COUNTIF", "COUPDAYBS", "COUPDAYS", "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD", "CRITBINOM", "CSC", "CSCH",
    "CUBEKPIMEMBER", "CUBEMEMBER", "CUBEMEMBERPROPERTY", "CUBERANKEDMEMBER", "CUBESET", "CUBESETCOUNT",
    "CUBEVALUE", "CUMIPMT", "CUMPRINC", "DATE", "DATEDIF", "DATESTRING", "DATEVALUE", "DAVERAGE", "DAY", "DAYS",
    "DAYS360", "DB", "DBCS", "DCOUNT", "DCOUNTA", "DDB", "DEC2BIN", "DEC2HEX", "DEC2OCT", "DECIMAL", "DEGREES",
    "DELTA", "DETECTLANGUAGE", "DEVSQ", "DGET", "DISC", "DMAX", "DMIN", "DOLLAR", "DOLLARDE", "DOLLARFR",
    "DPRODUCT", "DSTDEV", "DSTDEVP", "DSUM", "DURATION", "DVAR", "DVARP", "ECMA.CEILING", "EDATE", "EFFECT",
    "ENCODEURL", "EOMONTH", "ERF", "ERF.PRECISE", "ERFC", "ERFC.PRECISE", "ERROR.TYPE", "EUROCONVERT", "EVEN",
    "EXACT", "EXP", "EXPON.DIST", "EXPONDIST", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST", "FACT",
    "FACTDOUBLE", "FALSE", "FDIST", "FIELDVALUE", "FILTERXML", "FIND", "FINDB", "FINV", "FISHER", "FISHERINV",
    "FIXED", "FLOOR", "FLOOR.MATH", "FLOOR.PRECISE", "FREQUENCY", "FTEST", "FV", "FVSCHEDULE", "GAMMA",
    "GAMMA.DIST", "GAMMA.INV", "GAMMADIST", "GAMMAINV", "GAMMALN", "GAMMALN.PRECISE", "GAUSS", "GCD", "GEOMEAN",
    "GESTEP", "GETPIVOTDATA", "HARMEAN", "HEX2BIN", "HEX2DEC", "HEX2OCT", "HOUR", "HYPERLINK", "HYPGEOM.DIST",
    "HYPGEOMDIST", "IF", "IFERROR", "IFNA", "IFS", "IMABS", "IMAGE", "IMAGINARY", "IMARGUMENT", "IMCONJUGATE",
    "IMCOS", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMDIV", "IMEXP", "IMLN", "IMLOG10", "IMLOG2", "IMPOWER",
    "IMPRODUCT", "IMREAL", "IMSEC", "IMSECH", "IMSIN", "IMSINH", "IMSQRT", "IMSUB", "IMSUM", "IMTAN", "INFO", "INT",
    "INTERCEPT.PRECISE", "INTRATE", "IPMT", "ISBLANK", "ISERR", "ISERROR", "ISEVEN", "ISFORMULA", "ISLOGICAL",
    "ISNA", "ISNONTEXT", "ISNUMBER", "ISO.CEILING", "ISODD", "ISOMITTED", "ISOWEEKNUM", "ISPMT", "ISREF",
    "ISTEXT", "ISTHAIDIGIT", "JIS", "KURT", "LAMBDA", "LARGE", "LCM", "LEFT", "LEFTB", "LEN", "LENB", "LET", "LN",
    "LOG", "LOG10", "LOGINV", "LOGNORM.DIST", "LOGNORM.INV", "LOGNORMDIST", "LOWER", "MAKEARRAY", "MAX", "MAXA",
    "MDURATION", "MEDIAN", "MID", "MIDB", "MIN", "MINA", "MINUTE", "MOD", "MONTH", "MROUND", "MULTINOMIAL",
    "MUNIT", "N", "NA", "NEGBINOM.DIST", "NEGBINOMDIST", "NETWORKDAYS", "NETWORKDAYS.INTL", "NOMINAL",
    "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NORMDIST", "NORMINV", "NORMSDIST", "NORMSINV", "NOT",
    "NOW", "NPER", "NUMBERSTRING", "NUMBERVALUE", "OCT2BIN", "OCT2DEC", "OCT2HEX", "ODD", "ODDFPRICE",
    "ODDFYIELD", "ODDLPRICE", "ODDLYIELD", "OR", "PDURATION", "PERCENTILE", "PERCENTILE.EXC", "PERCENTILE.INC",
    "PERCENTOF", "PERCENTRANK", "PERCENTRANK.EXC", "PERCENTRANK.INC", "PERMUT", "PERMUTATIONA", "PHI", "PI",
    "PMT", "POISSON", "POISSON.DIST", "POWER", "PPMT", "PRICE", "PRICEDISC", "PRICEMAT", "PRODUCT", "PROPER", "PV",
    "QUARTILE", "QUARTILE.EXC", "QUARTILE.INC", "QUOTIENT", "RADIANS", "RAND", "RANDARRAY", "RANDBETWEEN",
    "RANK", "RANK.AVG", "RANK.EQ", "RATE", "RECEIVED", "REGEXEXTRACT", "REGEXREPLACE", "REGEXTEST", "REPLACE",
    "REPLACEB", "REPT", "RIGHT", "RIGHTB", "ROMAN", "ROUND", "ROUNDBAHTDOWN", "ROUNDBAHTUP", "ROUNDDOWN",
    "ROUNDUP", "ROWS", "RRI", "SEARCH", "SEARCHB", "SEC", "SECH", "SECOND", "SEQUENCE", "SHEET", "SHEETS",
    "SIGN", "SIN", "SINH", "SKEW", "SKEW.P", "SLN", "SMALL", "SQRT", "SQRTPI", "STANDARDIZE", "STDEV", "STDEV.P",
    "STDEV.S", "STDEVA", "STDEVP", "STDEVPA", "STOCKHISTORY", "SUBSTITUTE", "SUBTOTAL", "SUM", "SUMSQ",
    "SWITCH", "SYD", "T", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "TAN", "TANH", "TBILLEQ",
    "TBILLPRICE", "TBILLYIELD", "TDIST", "TEXT", "TEXTAFTER", "TEXTBEFORE", "TEXTSPLIT", "THAIDAYOFWEEK",
    "THAIDIGIT", "THAIMONTHOFYEAR", "THAINUMSOUND", "THAINUMSTRING", "THAISTRINGLENGTH", "THAIYEAR", "TIME",
    "TIMEVALUE", "TINV", "TODAY", "TRANSLATE", "TRIM", "TRIMMEAN", "TRUE", "TRUNC", "TYPE", "UNICHAR",
    "UNICODE", "UPPER", "USDOLLAR", "VALUE", "VALUETOTEXT", "VAR", "VAR.P", "VAR.S", "VARA", "VARP", "VARPA",
    "VDB", "WEBSERVICE", "WEEKDAY", "WEEKNUM", "WEIBULL", "WEIBULL.DIST", "WORKDAY", "WORKDAY.INTL", "XOR",
    "YEAR", "YEARFRAC", "YIELD", "YIELDDISC", "YIELDMAT", "Z.TEST", "ZTEST",
};

// The functions of .xls formulas by their number; 255 calls an add-in or macro function by a name
// the formula does not spell out.
struct BiffFunction {
    // Doubles as the index into the two arrays of 380 places made further down, so it has to lie
    // between 0 and 379. Those arrays are filled without a range check: a larger number here needs
    // both of them made longer first.
    int number;
    // Has to match an entry of one of the two name lists above, letter for letter, since
    // biffFunctionOrder finds the class through this name. A name missing from both lists would
    // still be given out by biffFunctionName, but its order would be Unknown.
    std::string_view name;
    // Zero is a real count and differs from -1: PI (19) and NOW (74) take nothing, while SUM (4)
    // takes as many arguments as its call states.
    int fixedArguments; // taken by a call of it by its number alone (ptgFunc); -1: the call says
};
// Numbers without an entry, such as 53 to 55 or 255, are gaps on purpose: they come out with an
// empty name, -1 arguments and the order Unknown. The entries need not be sorted, as the lookups
// go through arrays indexed by number. Were a number listed twice, the later entry would win in
// both arrays.
constexpr BiffFunction biffFunctions[] = {
    {0, "COUNT", -1}, {1, "IF", -1}, {2, "ISNA", 1}, {3, "ISERROR", 1}, {4, "SUM", -1}, {5, "AVERAGE", -1},
    {6, "MIN", -1}, {7, "MAX", -1}, {8, "ROW", -1}, {9, "COLUMN", -1}, {10, "NA", 0}, {11, "NPV", -1},
    {12, "STDEV", -1}, {13, "DOLLAR", -1}, {14, "FIXED", -1}, {15, "SIN", 1}, {16, "COS", 1}, {17, "TAN", 1},
    {18, "ATAN", 1}, {19, "PI", 0}, {20, "SQRT", 1}, {21, "EXP", 1}, {22, "LN", 1}, {23, "LOG10", 1}, {24, "ABS", 1},
    {25, "INT", 1}, {26, "SIGN", 1}, {27, "ROUND", 2}, {28, "LOOKUP", -1}, {29, "INDEX", -1}, {30, "REPT", 2},
    {31, "MID", 3}, {32, "LEN", 1}, {33, "VALUE", 1}, {34, "TRUE", 0}, {35, "FALSE", 0}, {36, "AND", -1},
    {37, "OR", -1}, {38, "NOT", 1}, {39, "MOD", 2}, {40, "DCOUNT", 3}, {41, "DSUM", 3}, {42, "DAVERAGE", 3},
    {43, "DMIN", 3}, {44, "DMAX", 3}, {45, "DSTDEV", 3}, {46, "VAR", -1}, {47, "DVAR", 3}, {48, "TEXT", 2},
    {49, "LINEST", -1}, {50, "TREND", -1}, {51, "LOGEST", -1}, {52, "GROWTH", -1}, {56, "PV", -1}, {57, "FV", -1},
    {58, "NPER", -1}, {59, "PMT", -1}, {60, "RATE", -1}, {61, "MIRR", 3}, {62, "IRR", -1}, {63, "RAND", 0},
    {64, "MATCH", -1}, {65, "DATE", 3}, {66, "TIME", 3}, {67, "DAY", 1}, {68, "MONTH", 1}, {69, "YEAR", 1},
    {70, "WEEKDAY", -1}, {71, "HOUR", 1}, {72, "MINUTE", 1}, {73, "SECOND", 1}, {74, "NOW", 0}, {75, "AREAS", 1},
    {76, "ROWS", 1}, {77, "COLUMNS", 1}, {78, "OFFSET", -1}, {82, "SEARCH", -1}, {83, "TRANSPOSE", 1},
    {86, "TYPE", 1}, {92, "SERIESSUM", 4}, {97, "ATAN2", 2}, {98, "ASIN", 1}, {99, "ACOS", 1}, {100, "CHOOSE", -1},
    {101, "HLOOKUP", -1}, {102, "VLOOKUP", -1}, {105, "ISREF", 1}, {109, "LOG", -1}, {111, "CHAR", 1},
    {112, "LOWER", 1}, {113, "UPPER", 1}, {114, "PROPER", 1}, {115, "LEFT", -1}, {116, "RIGHT", -1},
    {117, "EXACT", 2}, {118, "TRIM", 1}, {119, "REPLACE", 4}, {120, "SUBSTITUTE", -1}, {121, "CODE", 1},
    {124, "FIND", -1}, {125, "CELL", -1}, {126, "ISERR", 1}, {127, "ISTEXT", 1}, {128, "ISNUMBER", 1},
    {129, "ISBLANK", 1}, {130, "T", 1}, {131, "N", 1}, {140, "DATEVALUE", 1}, {141, "TIMEVALUE", 1}, {142, "SLN", 3},
    {143, "SYD", 4}, {144, "DDB", -1}, {148, "INDIRECT", -1}, {162, "CLEAN", 1}, {163, "MDETERM", 1},
    {164, "MINVERSE", 1}, {165, "MMULT", 2}, {167, "IPMT", -1}, {168, "PPMT", -1}, {169, "COUNTA", -1},
    {183, "PRODUCT", -1}, {184, "FACT", 1}, {189, "DPRODUCT", 3}, {190, "ISNONTEXT", 1}, {193, "STDEVP", -1},
    {194, "VARP", -1}, {195, "DSTDEVP", 3}, {196, "DVARP", 3}, {197, "TRUNC", -1}, {198, "ISLOGICAL", 1},
    {199, "DCOUNTA", 3}, {204, "USDOLLAR", -1}, {205, "FINDB", -1}, {206, "SEARCHB", -1}, {207, "REPLACEB", 4},
    {208, "LEFTB", -1}, {209, "RIGHTB", -1}, {210, "MIDB", 3}, {211, "LENB", 1}, {212, "ROUNDUP", 2},
    {213, "ROUNDDOWN", 2}, {214, "ASC", 1}, {215, "DBCS", 1}, {216, "RANK", -1}, {219, "ADDRESS", -1},
    {220, "DAYS360", -1}, {221, "TODAY", 0}, {222, "VDB", -1}, {227, "MEDIAN", -1}, {228, "SUMPRODUCT", -1},
    {229, "SINH", 1}, {230, "COSH", 1}, {231, "TANH", 1}, {232, "ASINH", 1}, {233, "ACOSH", 1}, {234, "ATANH", 1},
    {235, "DGET", 3}, {244, "INFO", 1}, {247, "DB", -1}, {252, "FREQUENCY", 2}, {261, "ERROR.TYPE", 1},
    {269, "AVEDEV", -1}, {270, "BETADIST", -1}, {271, "GAMMALN", 1}, {272, "BETAINV", -1}, {273, "BINOMDIST", 4},
    {274, "CHIDIST", 2}, {275, "CHIINV", 2}, {276, "COMBIN", 2}, {277, "CONFIDENCE", 3}, {278, "CRITBINOM", 3},
    {279, "EVEN", 1}, {280, "EXPONDIST", 3}, {281, "FDIST", 3}, {282, "FINV", 3}, {283, "FISHER", 1},
    {284, "FISHERINV", 1}, {285, "FLOOR", 2}, {286, "GAMMADIST", 4}, {287, "GAMMAINV", 3}, {288, "CEILING", 2},
    {289, "HYPGEOMDIST", 4}, {290, "LOGNORMDIST", 3}, {291, "LOGINV", 3}, {292, "NEGBINOMDIST", 3},
    {293, "NORMDIST", 4}, {294, "NORMSDIST", 1}, {295, "NORMINV", 3}, {296, "NORMSINV", 1}, {297, "STANDARDIZE", 3},
    {298, "ODD", 1}, {299, "PERMUT", 2}, {300, "POISSON", 3}, {301, "TDIST", 3}, {302, "WEIBULL", 4},
    {303, "SUMXMY2", 2}, {304, "SUMX2MY2", 2}, {305, "SUMX2PY2", 2}, {306, "CHITEST", 2}, {307, "CORREL", 2},
    {308, "COVAR", 2}, {309, "FORECAST", 3}, {310, "FTEST", 2}, {311, "INTERCEPT", 2}, {312, "PEARSON", 2},
    {313, "RSQ", 2}, {314, "STEYX", 2}, {315, "SLOPE", 2}, {316, "TTEST", 4}, {317, "PROB", -1}, {318, "DEVSQ", -1},
    {319, "GEOMEAN", -1}, {320, "HARMEAN", -1}, {321, "SUMSQ", -1}, {322, "KURT", -1}, {323, "SKEW", -1},
    {324, "ZTEST", -1}, {325, "LARGE", 2}, {326, "SMALL", 2}, {327, "QUARTILE", 2}, {328, "PERCENTILE", 2},
    {329, "PERCENTRANK", -1}, {330, "MODE", -1}, {331, "TRIMMEAN", 2}, {332, "TINV", 2}, {336, "CONCATENATE", -1},
    {337, "POWER", 2}, {342, "RADIANS", 1}, {343, "DEGREES", 1}, {344, "SUBTOTAL", -1}, {345, "SUMIF", -1},
    {346, "COUNTIF", 2}, {347, "COUNTBLANK", 1}, {350, "ISPMT", 4}, {351, "DATEDIF", 3}, {352, "DATESTRING", 1},
    {353, "NUMBERSTRING", 2}, {354, "ROMAN", -1}, {358, "GETPIVOTDATA", -1}, {359, "HYPERLINK", -1},
    {360, "PHONETIC", 1}, {361, "AVERAGEA", -1}, {362, "MAXA", -1}, {363, "MINA", -1}, {364, "STDEVPA", -1},
    {365, "VARPA", -1}, {366, "STDEVA", -1}, {367, "VARA", -1}, {368, "BAHTTEXT", 1}, {369, "THAIDAYOFWEEK", 1},
    {370, "THAIDIGIT", 1}, {371, "THAIMONTHOFYEAR", 1}, {372, "THAINUMSOUND", 1}, {373, "THAINUMSTRING", 1},
    {374, "THAISTRINGLENGTH", 1}, {375, "ISTHAIDIGIT", 1}, {376, "ROUNDBAHTDOWN", 1}, {377, "ROUNDBAHTUP", 1},
    {378, "THAIYEAR", 1}, {379, "RTD", -1},
};

// Every known function by its name in upper case, made once.
const QHash<QByteArray, FunctionOrder>& knownFunctions()
{
    // Built on the first call and kept until the program ends. The language lets one thread run
    // the initializer while others wait, and the table is const afterwards, so later calls just
    // read it.
    static const QHash<QByteArray, FunctionOrder> known = [] {
        QHash<QByteArray, FunctionOrder> table;
        // The order-free names go in first and the order-dependent ones after them. Inserting a
        // key that is there already replaces its value, so a name that got into both lists by
        // mistake ends with its order-dependent class, the stricter reading, instead of None.
        for (const std::string_view name : orderFreeFunctions)
            table.insert(QByteArray(name.data(), qsizetype(name.size())), FunctionOrder::None);
        // Has to stay after the loop above, for the reason given there. The key is built from
        // pointer and length, as a string_view carries no promise of a closing zero byte.
        for (const KnownFunction& f : orderFunctions)
            table.insert(QByteArray(f.name.data(), qsizetype(f.name.size())), f.order);
        return table;
    }();
    // Handed out by reference, so a lookup does not copy the table; the reference stays good
    // because the table is static.
    return known;
}

} // namespace

// Tells the order class of a function named in a formula, whatever the case of its letters. The
// prefixes are tried once each and in this order, which fits the way they are nested in the file:
// "_xlfn._xlws.SORT" becomes "_xlws.SORT", then "SORT", and gives Order. With the two swapped, the
// inner prefix would be left on and the name would come out as Unknown. A name that is nothing but
// a prefix is left whole, because the size has to be greater than the prefix's.
FunctionOrder functionOrder(QByteArrayView name)
{
    // Functions newer than the file format carry a prefix in the file ("_xlfn._xlws.SORT"); a
    // function of an add-in or macro ("_xludf.") is one this program does not know.
    for (const QByteArrayView prefix : {QByteArrayView("_xlfn."), QByteArrayView("_xlws.")})
        if (name.size() > prefix.size() && name.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0)
            name = name.sliced(prefix.size());
    // "sum" becomes "SUM" and gives None; "_xludf.RATE" keeps its prefix, matches no key and gives
    // Unknown, so an add-in function cannot pass for the built-in RATE. An empty name ends as
    // Unknown too. The default must stay Unknown: with None, a formula calling a function not
    // listed would be taken as free of row order.
    return knownFunctions().value(name.toByteArray().toUpper(), FunctionOrder::Unknown);
}

// Finds the entry of a function number, or null when the table has none. The other two lookups,
// for name and argument count, rest on it and turn the null into their own answer for an unknown
// number.
static const BiffFunction* biffFunction(int number)
{
    // An array indexed by number, made on the first call, so that a lookup is one step and not a
    // search through the list. Its length is the highest listed number, 379, plus one.
    static const std::array<const BiffFunction*, 380> byNumber = [] {
        // The braces set every place to null, which is what marks the gaps in the numbering;
        // without them those places would hold indeterminate pointers.
        std::array<const BiffFunction*, 380> table{};
        // The loop variable must be a reference: the address taken is that of the entry in the
        // constant table, which lives as long as the program. A copy would leave pointers to a
        // variable that is gone after the loop.
        for (const BiffFunction& f : biffFunctions)
            table[std::size_t(f.number)] = &f;
        return table;
    }();
    // The sign is tested before the cast, since a negative number cast to size_t becomes a huge
    // one. 379 is the last number that reaches the array; 380 and above give null, as do the gaps
    // within it.
    return number >= 0 && std::size_t(number) < byNumber.size() ? byNumber[std::size_t(number)] : nullptr;
}

// Gives the name in upper case and without a prefix, 29 giving "INDEX". The view points at the
// literal in the table, so it stays good without a copy and the caller owns nothing.
QByteArrayView biffFunctionName(int number)
{
    const BiffFunction* f = biffFunction(number);
    // An empty view means that the number is not listed, which is also how such a number can be
    // told from a listed one that biffFixedArguments answers with -1.
    return f ? QByteArrayView(f->name.data(), qsizetype(f->name.size())) : QByteArrayView();
}

// Tells how many arguments a call by number alone takes: 27 (ROUND) gives 2, 19 (PI) gives 0. The
// answer -1 has two meanings, a listed function whose count stands in the call, such as 4 (SUM),
// and a number that is not listed, such as 255. In both cases the count cannot be had from the
// number.
int biffFixedArguments(int number)
{
    const BiffFunction* f = biffFunction(number);
    return f ? f->fixedArguments : -1;
}

// Gives the same classes as functionOrder, for a function known by its number: 29 (INDEX) gives
// Lookup, 228 (SUMPRODUCT) gives Pairs, 1 (IF) gives None. As the class is taken from the name, a
// change in the name lists holds for both ways of asking.
FunctionOrder biffFunctionOrder(int number)
{
    // Worked out once, on the first call, which also makes the table of names if nothing has asked
    // for it yet. Later calls read the class from the array without building or hashing a name.
    static const std::array<FunctionOrder, 380> byNumber = [] {
        std::array<FunctionOrder, 380> table;
        // Needed before the loop, as the array starts with indeterminate values and the loop sets
        // just the listed numbers. The gaps keep Unknown, among them 255, whose real function the
        // number does not tell.
        table.fill(FunctionOrder::Unknown);
        // Goes through functionOrder instead of holding a class of its own in the number table, so
        // that a function cannot have one class by name and another by number.
        for (const BiffFunction& f : biffFunctions)
            table[std::size_t(f.number)] = functionOrder(QByteArrayView(f.name.data(), qsizetype(f.name.size())));
        return table;
    }();
    // The same bounds as in biffFunction; a number outside them gets the answer of a gap, Unknown,
    // and not an error.
    return number >= 0 && std::size_t(number) < byNumber.size() ? byNumber[std::size_t(number)] : FunctionOrder::Unknown;
}

} // namespace workbook
