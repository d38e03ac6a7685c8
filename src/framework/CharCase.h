#pragma once

class QLineEdit;

namespace norva::fw {

// The case an edit keeps what is typed in (the toolkit's CharCase): upper or lower case as the
// user types or pastes, so that the field receives the converted text.
enum class CharCase { Normal, Upper, Lower };

void setCharCase(QLineEdit* edit, CharCase charCase);

} // namespace norva::fw
