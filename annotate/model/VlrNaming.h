// Where the side file of a drawing lies: beside the drawing (plan.tif.VLR, or plan.VLR on a
// volume of short names), or in the annotation folder under a unique name that the index file
// "VLRFile.idx" of that folder maps from the drawing's path. Also the safe way every annotation
// file is written: under a temporary name first, then put in the place of the old one.
// Not for: reading or writing the side file itself (Vlr.h).
#pragma once

#include <functional>

#include "Str.h"

class CArchive;
class CMapStringToString;
class CVlrHost;
struct VlrIndexReport;

// The index file's name in the annotation folder.
extern const char kVlrIndexName[];

// The drawing's file name: the text after the last "\", else after the last "/", else all.
CString VlrDrawingName(LPCSTR lpszPath);
// The side file beside the drawing.
CString VlrSideFileBeside(LPCSTR lpszDrawingPath, BOOL bLongFileNames);
// The side file through the index of the annotation folder (ending in a separator): the stored
// name when the index maps the drawing's path (compared as VlrSamePath compares), else a new
// unique name, which the index then keeps. A new name is one that no file of the folder, no
// other drawing of the index and no earlier new name of this program's run has. An index written
// before names were made so may map two drawings to one side file: the one whose name the side
// file holds (the first path of those, when several or none do) keeps it, and the other gets a
// new name, so that neither save replaces the other's annotations.
// A damaged index is copied aside first (as VlrKeepFile copies) and then written anew with the
// entries that could be read; when it cannot be copied it is left as it is. An index that cannot
// be opened at all is left as it is.
// An entry that leads to a side file recording another drawing's path is not followed.
// A drawing the index does not lead to a side file of its own looks for one only where the index
// shows that it lost entries: side files of the folder that no entry names (known from the
// folder's listing, no file read), and entries of the drawing's own folder whose drawing is not
// there (a damaged path). Of those files, one that records the drawing's whole path is its own;
// the others that record a path are given back to their drawings in the index; of several that
// record its path, the one saved last is taken. Files that record only the drawing's file name are
// offered one by one through the host's question (CVlrHost::AskTakeSideFile), best evidence
// first, and are never taken without a yes.
// Side files of the folder that no entry names and that record the drawing's path, beside the one
// named, are the drawing's too: a copy of the program saved them while it could not write the
// index, and another copy entered the drawing meanwhile. pReport->others lists them, for the set
// to take in; every open (not a thumbnail's) looks for them, which costs the folder's listing.
// *pReport (when given) says what was found amiss.
// Copies of the program running at once take the index in turn, under the folder's lock
// (VlrIndexLock.h): it is read, changed and written back while the lock is held, so no copy's
// entry is lost, and a new name is chosen then, against the index as it is. A question for the
// user is asked with the lock let go; the index is then read again under the lock and changed
// with the user's answer. A new name is held by its empty file until the index holds it; when the
// index is not written (the lock not had within its time, the write failing: *pReport says why)
// the file stays (pReport->bNameReserved), so that no other copy is given the name.
// With bLookOnly (a shell thumbnail) nothing is asked, taken, named, written or reported: the name
// is the one the index or the drawing's recorded path leads to, else empty.
// With bDeferQuestion a question is not asked: the name is empty and pReport->bQuestionDeferred
// set, nothing named or written for the drawing (what was mended in the index is written).
CString VlrSideFileFromIndex(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, CVlrHost& host,
                             VlrIndexReport* pReport = nullptr, BOOL bLookOnly = FALSE, BOOL bDeferQuestion = FALSE);
// The naming rule as a whole.
CString VlrSideFileName(LPCSTR lpszDrawingPath, BOOL bUseRedlineDir, LPCSTR lpszRedlineDir, CVlrHost& host,
                        VlrIndexReport* pReport = nullptr, BOOL bLookOnly = FALSE, BOOL bDeferQuestion = FALSE);
// Records drawing path -> side file in the index of the annotation folder, under the folder's
// lock, reading the index again first (another program may have added entries since). When the
// index names another side file for the drawing by then (another copy entered it since this one
// named its side file), that entry stands: *pEntered (when given) gets that side file, and the
// index is not changed for the drawing. FALSE when it could not be written or the lock not had;
// *pReason then says why.
BOOL VlrRecordIndexEntry(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, LPCSTR lpszSidePath, CVlrHost& host,
                         CString* pReason = nullptr, CString* pEntered = nullptr);
// Whether two paths name one file as Windows names files: without regard to case, and either
// separator for the other.
BOOL VlrSamePath(LPCSTR lpszA, LPCSTR lpszB);
// A side file of the annotation folder records the whole path of its drawing after the object
// list, where a reader of the layout stops before it: the index can lose the drawing's entry, but
// the side file still says whose it is. The record is the tag "VVXP", the path as the framework
// writes a string, and the record's length so far as a u32, so that it is read from the file's
// end without reading the annotations.
void VlrStoreDrawingPath(CArchive& ar, LPCSTR lpszDrawingPath);
// The drawing path a side file records; empty when it records none (beside its drawing, or
// written by an older program), when it is no side file or cannot be read, or when the path does
// not end in the drawing name the file holds.
CString VlrRecordedDrawingPath(LPCSTR lpszSidePath);
// Reads an index entry by entry into the map, past a count that is wrong: every entry read whole
// whose drawing path and side-file path are names of files (no control characters; the side file
// ending in ".VLR"). FALSE, with the map holding those entries, when anything else was met: a
// cut, a damaged entry, bytes past the last entry.
BOOL VlrReadIndex(CArchive& ar, CMapStringToString& index);

// Writes the file through fnStore into a new file of the same folder and then puts it in the
// place of lpszPath. FALSE, with lpszPath untouched, when any step fails or lpszPath is marked
// read-only; then *pReason (when given) gets the system's text for why.
BOOL VlrWriteFile(LPCSTR lpszPath, CVlrHost& host, const std::function<void(CArchive&)>& fnStore,
                  CString* pReason = nullptr);
// Copies the file, as it is, to a new file beside it that the user can find by its name: the
// path with ".original" appended, numbered on (".original-2", ...) when taken, or a unique name
// of the folder where the volume takes no such name. *pKept gets the copy's path. FALSE, with
// no copy left, when the file cannot be read or no copy written; *pReason then says why.
BOOL VlrKeepFile(LPCSTR lpszPath, CVlrHost& host, CString* pKept, CString* pReason);

// Whether the file is there and marked read-only.
BOOL VlrIsReadOnly(LPCSTR lpszPath);
// The drawing name a side file holds; empty when it is no side file or cannot be read.
CString VlrStoredDrawingName(LPCSTR lpszSidePath);
// The annotation objects a side file holds; -1 when it is no side file or cannot be read whole.
int VlrStoredObjectCount(LPCSTR lpszSidePath);
// Removes from the side file's folder the unique-named files that a save of this drawing's side
// file left when it was cut off: old enough that no save writes them any more, and either empty
// or a side file of the drawing named lpszDrawingName. Other files, the user's among them, stay.
void VlrRemoveStrayFiles(LPCSTR lpszSidePath, LPCSTR lpszDrawingName, CVlrHost& host);
