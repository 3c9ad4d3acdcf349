// Finding and entering the decimal-comma locale (see header).
#include "support/DecimalCommaLocale.h"

#include <cstdlib>
#include <cstring>

namespace {

bool HasDecimalComma() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

}  // namespace

DecimalCommaLocale::DecimalCommaLocale(int category) : mCategory(category) {
  // A null second argument only queries; the name is copied because a later setlocale call may
  // overwrite the returned string.
  char const* previous = std::setlocale(category, nullptr);
  mPrevious = previous ? previous : "C";
  if (char const* promised = std::getenv("QX_DECIMAL_COMMA_LOCALE")) mPromised = promised;

  std::string candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8",
                              "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8"};
  if (Promised()) {
    // A locale directory outside the system's: its parent joins the search
    // path, which the C library reads at every setlocale call.
    size_t slash = mPromised.rfind('/');
    // With /b/locale/de_DE.UTF-8, LOCPATH becomes /b/locale and the name tried is de_DE.UTF-8; a
    // value without a slash is tried whole and leaves LOCPATH alone.
    if (slash != std::string::npos) setenv("LOCPATH", mPromised.substr(0, slash).c_str(), 1);
    candidates[0] = mPromised.substr(slash == std::string::npos ? 0 : slash + 1);
    // Emptied names are skipped below, so an installed locale cannot hide that the promised one
    // failed to load.
    for (size_t i = 1; i < sizeof candidates / sizeof candidates[0]; ++i) candidates[i].clear();
  }
  for (std::string const& name : candidates) {
    if (name.empty() || !std::setlocale(category, name.c_str())) continue;
    if (HasDecimalComma()) {
      mName = name;
      return;
    }
    // This locale loaded but has another decimal mark, so the category goes back before the next
    // name is tried.
    std::setlocale(category, mPrevious.c_str());
  }
}

DecimalCommaLocale::~DecimalCommaLocale() {
  if (Active()) std::setlocale(mCategory, mPrevious.c_str());
}

std::string DecimalCommaLocale::Problem() const {
  if (Promised())
    return "the decimal-comma locale " + mPromised +
           " does not load (made by the MakeDecimalCommaLocale test; needs localedef)";
  return "no decimal-comma locale is installed";
}
