#include "framework/CharCase.h"

#include <QLineEdit>
#include <QValidator>

namespace norva::fw {

namespace {

// Converts instead of refusing: every text is acceptable once in the edit's case.
class CaseValidator : public QValidator {
public:
    CaseValidator(QObject* parent, CharCase c)
        : QValidator(parent)
        , case_(c)
    {
    }

    State validate(QString& input, int&) const override
    {
        input = case_ == CharCase::Upper ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    CharCase case_;
};

} // namespace

void setCharCase(QLineEdit* edit, CharCase charCase)
{
    if (auto* old = dynamic_cast<const CaseValidator*>(edit->validator()))
        const_cast<CaseValidator*>(old)->deleteLater();
    edit->setValidator(charCase == CharCase::Normal ? nullptr : new CaseValidator(edit, charCase));
}

} // namespace norva::fw
