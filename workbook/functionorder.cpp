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

struct KnownFunction {
    std::string_view name;
    FunctionOrder order;
};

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
    int number;
    std::string_view name;
};
constexpr BiffFunction biffFunctions[] = {
    {0, "COUNT"}, {1, "IF"}, {2, "ISNA"}, {3, "ISERROR"}, {4, "SUM"}, {5, "AVERAGE"}, {6, "MIN"}, {7, "MAX"},
    {8, "ROW"}, {9, "COLUMN"}, {10, "NA"}, {11, "NPV"}, {12, "STDEV"}, {13, "DOLLAR"}, {14, "FIXED"}, {15, "SIN"},
    {16, "COS"}, {17, "TAN"}, {18, "ATAN"}, {19, "PI"}, {20, "SQRT"}, {21, "EXP"}, {22, "LN"}, {23, "LOG10"},
    {24, "ABS"}, {25, "INT"}, {26, "SIGN"}, {27, "ROUND"}, {28, "LOOKUP"}, {29, "INDEX"}, {30, "REPT"},
    {31, "MID"}, {32, "LEN"}, {33, "VALUE"}, {34, "TRUE"}, {35, "FALSE"}, {36, "AND"}, {37, "OR"}, {38, "NOT"},
    {39, "MOD"}, {40, "DCOUNT"}, {41, "DSUM"}, {42, "DAVERAGE"}, {43, "DMIN"}, {44, "DMAX"}, {45, "DSTDEV"},
    {46, "VAR"}, {47, "DVAR"}, {48, "TEXT"}, {49, "LINEST"}, {50, "TREND"}, {51, "LOGEST"}, {52, "GROWTH"},
    {56, "PV"}, {57, "FV"}, {58, "NPER"}, {59, "PMT"}, {60, "RATE"}, {61, "MIRR"}, {62, "IRR"}, {63, "RAND"},
    {64, "MATCH"}, {65, "DATE"}, {66, "TIME"}, {67, "DAY"}, {68, "MONTH"}, {69, "YEAR"}, {70, "WEEKDAY"},
    {71, "HOUR"}, {72, "MINUTE"}, {73, "SECOND"}, {74, "NOW"}, {75, "AREAS"}, {76, "ROWS"}, {77, "COLUMNS"},
    {78, "OFFSET"}, {82, "SEARCH"}, {83, "TRANSPOSE"}, {86, "TYPE"}, {92, "SERIESSUM"}, {97, "ATAN2"},
    {98, "ASIN"}, {99, "ACOS"}, {100, "CHOOSE"}, {101, "HLOOKUP"}, {102, "VLOOKUP"}, {105, "ISREF"}, {109, "LOG"},
    {111, "CHAR"}, {112, "LOWER"}, {113, "UPPER"}, {114, "PROPER"}, {115, "LEFT"}, {116, "RIGHT"}, {117, "EXACT"},
    {118, "TRIM"}, {119, "REPLACE"}, {120, "SUBSTITUTE"}, {121, "CODE"}, {124, "FIND"}, {125, "CELL"},
    {126, "ISERR"}, {127, "ISTEXT"}, {128, "ISNUMBER"}, {129, "ISBLANK"}, {130, "T"}, {131, "N"},
    {140, "DATEVALUE"}, {141, "TIMEVALUE"}, {142, "SLN"}, {143, "SYD"}, {144, "DDB"}, {148, "INDIRECT"},
    {162, "CLEAN"}, {163, "MDETERM"}, {164, "MINVERSE"}, {165, "MMULT"}, {167, "IPMT"}, {168, "PPMT"},
    {169, "COUNTA"}, {183, "PRODUCT"}, {184, "FACT"}, {189, "DPRODUCT"}, {190, "ISNONTEXT"}, {193, "STDEVP"},
    {194, "VARP"}, {195, "DSTDEVP"}, {196, "DVARP"}, {197, "TRUNC"}, {198, "ISLOGICAL"}, {199, "DCOUNTA"},
    {204, "USDOLLAR"}, {205, "FINDB"}, {206, "SEARCHB"}, {207, "REPLACEB"}, {208, "LEFTB"}, {209, "RIGHTB"},
    {210, "MIDB"}, {211, "LENB"}, {212, "ROUNDUP"}, {213, "ROUNDDOWN"}, {214, "ASC"}, {215, "DBCS"},
    {216, "RANK"}, {219, "ADDRESS"}, {220, "DAYS360"}, {221, "TODAY"}, {222, "VDB"}, {227, "MEDIAN"},
    {228, "SUMPRODUCT"}, {229, "SINH"}, {230, "COSH"}, {231, "TANH"}, {232, "ASINH"}, {233, "ACOSH"},
    {234, "ATANH"}, {235, "DGET"}, {244, "INFO"}, {247, "DB"}, {252, "FREQUENCY"}, {261, "ERROR.TYPE"},
    {269, "AVEDEV"}, {270, "BETADIST"}, {271, "GAMMALN"}, {272, "BETAINV"}, {273, "BINOMDIST"}, {274, "CHIDIST"},
    {275, "CHIINV"}, {276, "COMBIN"}, {277, "CONFIDENCE"}, {278, "CRITBINOM"}, {279, "EVEN"}, {280, "EXPONDIST"},
    {281, "FDIST"}, {282, "FINV"}, {283, "FISHER"}, {284, "FISHERINV"}, {285, "FLOOR"}, {286, "GAMMADIST"},
    {287, "GAMMAINV"}, {288, "CEILING"}, {289, "HYPGEOMDIST"}, {290, "LOGNORMDIST"}, {291, "LOGINV"},
    {292, "NEGBINOMDIST"}, {293, "NORMDIST"}, {294, "NORMSDIST"}, {295, "NORMINV"}, {296, "NORMSINV"},
    {297, "STANDARDIZE"}, {298, "ODD"}, {299, "PERMUT"}, {300, "POISSON"}, {301, "TDIST"}, {302, "WEIBULL"},
    {303, "SUMXMY2"}, {304, "SUMX2MY2"}, {305, "SUMX2PY2"}, {306, "CHITEST"}, {307, "CORREL"}, {308, "COVAR"},
    {309, "FORECAST"}, {310, "FTEST"}, {311, "INTERCEPT"}, {312, "PEARSON"}, {313, "RSQ"}, {314, "STEYX"},
    {315, "SLOPE"}, {316, "TTEST"}, {317, "PROB"}, {318, "DEVSQ"}, {319, "GEOMEAN"}, {320, "HARMEAN"},
    {321, "SUMSQ"}, {322, "KURT"}, {323, "SKEW"}, {324, "ZTEST"}, {325, "LARGE"}, {326, "SMALL"},
    {327, "QUARTILE"}, {328, "PERCENTILE"}, {329, "PERCENTRANK"}, {330, "MODE"}, {331, "TRIMMEAN"},
    {332, "TINV"}, {336, "CONCATENATE"}, {337, "POWER"}, {342, "RADIANS"}, {343, "DEGREES"}, {344, "SUBTOTAL"},
    {345, "SUMIF"}, {346, "COUNTIF"}, {347, "COUNTBLANK"}, {350, "ISPMT"}, {351, "DATEDIF"}, {352, "DATESTRING"},
    {353, "NUMBERSTRING"}, {354, "ROMAN"}, {358, "GETPIVOTDATA"}, {359, "HYPERLINK"}, {360, "PHONETIC"},
    {361, "AVERAGEA"}, {362, "MAXA"}, {363, "MINA"}, {364, "STDEVPA"}, {365, "VARPA"}, {366, "STDEVA"},
    {367, "VARA"}, {368, "BAHTTEXT"}, {369, "THAIDAYOFWEEK"}, {370, "THAIDIGIT"}, {371, "THAIMONTHOFYEAR"},
    {372, "THAINUMSOUND"}, {373, "THAINUMSTRING"}, {374, "THAISTRINGLENGTH"}, {375, "ISTHAIDIGIT"},
    {376, "ROUNDBAHTDOWN"}, {377, "ROUNDBAHTUP"}, {378, "THAIYEAR"}, {379, "RTD"},
};

// Every known function by its name in upper case, made once.
const QHash<QByteArray, FunctionOrder>& knownFunctions()
{
    static const QHash<QByteArray, FunctionOrder> known = [] {
        QHash<QByteArray, FunctionOrder> table;
        for (const std::string_view name : orderFreeFunctions)
            table.insert(QByteArray(name.data(), qsizetype(name.size())), FunctionOrder::None);
        for (const KnownFunction& f : orderFunctions)
            table.insert(QByteArray(f.name.data(), qsizetype(f.name.size())), f.order);
        return table;
    }();
    return known;
}

} // namespace

FunctionOrder functionOrder(QByteArrayView name)
{
    // Functions newer than the file format carry a prefix in the file ("_xlfn._xlws.SORT"); a
    // function of an add-in or macro ("_xludf.") is one this program does not know.
    for (const QByteArrayView prefix : {QByteArrayView("_xlfn."), QByteArrayView("_xlws.")})
        if (name.size() > prefix.size() && name.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0)
            name = name.sliced(prefix.size());
    return knownFunctions().value(name.toByteArray().toUpper(), FunctionOrder::Unknown);
}

FunctionOrder biffFunctionOrder(int number)
{
    static const std::array<FunctionOrder, 380> byNumber = [] {
        std::array<FunctionOrder, 380> table;
        table.fill(FunctionOrder::Unknown);
        for (const BiffFunction& f : biffFunctions)
            table[std::size_t(f.number)] = functionOrder(QByteArrayView(f.name.data(), qsizetype(f.name.size())));
        return table;
    }();
    return number >= 0 && std::size_t(number) < byNumber.size() ? byNumber[std::size_t(number)] : FunctionOrder::Unknown;
}

} // namespace workbook
