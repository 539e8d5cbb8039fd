#include "workbook/biffformula.h"

namespace workbook {

bool followBiffFormula(QByteArrayView, QByteArrayView, const BiffFormulaContext&, QByteArray&, QByteArray&,
                       BiffFormulaFacts*)
{
    return false;
}

bool expandSharedFormula(QByteArrayView, const BiffFormulaContext&, QByteArray&)
{
    return false;
}

} // namespace workbook
