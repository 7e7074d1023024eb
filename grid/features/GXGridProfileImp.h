// Saved grid state: a grid's named base styles, single styles and fonts, and its display and print
// properties kept key by key in the application's profile, so that a user's choices survive a
// restart. The profile is reached through a store (in the Windows build the registry under the
// application's key when it has one, else its INI file; tests give one of their own); without a
// store nothing is written or read.
// Not for: the text forms of single values (GXProfileText.h) or the archive (serialisation).
#ifndef GRID_FEATURES_GXGRIDPROFILEIMP_H
#define GRID_FEATURES_GXGRIDPROFILEIMP_H

#include "GXFeatures.h"
#include "GXProperties.h"
#include "GXStylesMap.h"

// The profile as the feature sees it: sections of keys with text values.
class CGXProfileStore {
 public:
  virtual ~CGXProfileStore() = default;
  // FALSE when the key holds no text.
  virtual BOOL GetString(LPCTSTR pszSection, LPCTSTR pszKey, CString& sValue) = 0;
  // A null value deletes the key.
  virtual void WriteString(LPCTSTR pszSection, LPCTSTR pszKey, LPCTSTR pszValue) = 0;
  virtual void DeleteSection(LPCTSTR pszSection) = 0;
  // The names of the section's keys, in their order.
  virtual void GetKeyNames(LPCTSTR pszSection, CStringArray& names) = 0;
  // TRUE when the profile is the registry under the application's key: there a section is a key
  // that may hold sections of its own ("section\sub"), and a styles map keeps each style in a
  // sub-section rather than listing it among its keys.
  virtual BOOL IsRegistry() { return FALSE; }
  // The names of the section's own sub-sections (registry only).
  virtual void GetSubSectionNames(LPCTSTR, CStringArray& names) { names.RemoveAll(); }
  // Whether the section is there at all: a file's section when it holds keys, a registry section
  // when its key opens.
  virtual BOOL HasSection(LPCTSTR pszSection) {
    CStringArray keys;
    GetKeyNames(pszSection, keys);
    return keys.GetSize() > 0;
  }
};

// The store the feature uses (not owned; null: none). The feature library's start-up gives the
// Windows build the application's profile.
void GXSetProfileStore(CGXProfileStore* pStore);
CGXProfileStore* GXGetProfileStore();
#ifdef _WIN32
// The application's profile (GXGridProfileWin.cpp): the registry under HKEY_CURRENT_USER\Software,
// the application's registry key and its name when it has a registry key, else its INI file.
CGXProfileStore* GXGetAppProfileStore();
#endif

class CGXGridProfileImp : public CGXAbstractGridProfileImp {
 public:
  // Every base style of the map under its section, by its profile name ("#" and the string id for
  // a style registered from one): in a file the section lists the names and each style's keys go
  // to a section of its own (the map's section, a point, the name); in the registry each style is
  // a sub-section (the map's section, a backslash, the name). Older styles are cleared first.
  void WriteProfile(const CGXStylesMap& map) override;
  void WriteFont(const CGXFont& font, LPCTSTR pszSection, LPCTSTR pszKey) override;
  // Every attribute key of the style: written when the style includes the attribute, deleted
  // otherwise; the user attributes last.
  void WriteStyle(const CGXStyle& style, LPCTSTR pszSection, const CGXStylesMap* pMap) override;
  void WriteProperties(const CGXProperties& properties) override;
  // Registers every style the map's section lists (its sub-sections in the registry); FALSE when
  // it lists none.
  BOOL ReadProfile(CGXStylesMap& map) override;
  BOOL ReadFont(CGXFont& font, LPCTSTR pszSection, LPCTSTR pszKey) override;
  // Sets the attributes whose keys hold text; the others stay.
  BOOL ReadStyle(CGXStyle& style, LPCTSTR pszSection, const CGXStylesMap* pMap) override;
  // Nothing when the properties' section is not there; each switch keeps its value when its key
  // is missing. "Margins" holds margins 3, 2, 1 and 4 in this order.
  BOOL ReadProperties(CGXProperties& properties) override;
};

void InstallGridProfileImp();

#endif  // GRID_FEATURES_GXGRIDPROFILEIMP_H
