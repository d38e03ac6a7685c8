#pragma once

// The quick listings behind the list bases' "&Imprime": registered with the list bases when the
// module starts (and unregistered when it ends).
namespace norva::fw::listings {

void Register();
void Unregister();

} // namespace norva::fw::listings
