#pragma once

#include <QString>

namespace norva::db {
class Field;
class Query;
}

namespace norva::fw {

// Rethrows the exception being handled (call it only inside a catch). A refusal of the database
// that names a column of the dataset (a required value left empty, a code that does not exist)
// is rethrown naming the field as the buyer reads it, its label, instead of the column.
[[noreturn]] void rethrowNamingFields(db::Query* dataset);

// "Valor não cadastrado: <label> <code> não existe."
QString unknownCodeMessage(const db::Field& field, const QString& code);
// "Campo obrigatório não informado: <label>."
QString requiredFieldMessage(const db::Field& field);

} // namespace norva::fw
