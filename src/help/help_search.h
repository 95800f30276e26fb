#pragma once
// The viewer's full-text search: the text of every HTML page inside a help file, read and
// decoded on the first search (each page by its own charset, as the viewer shows it), its tags
// stripped. A page is found when it holds every word of the query, compared without case and
// without the difference of full- and half-width letters.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "help/chm_file.h"

namespace velmor::help {

struct HelpPage {
  std::string object;  // "/index.html"
  QString title;       // its <title>, else the object's name
  QString text;        // title and body text, folded for the comparison
};

class HelpSearch {
 public:
  explicit HelpSearch(std::shared_ptr<const ChmFile> file) : file_(std::move(file)) {}

  // The pages that hold every word of `query` (split at white space), in the file's order;
  // none for a query without words.
  std::vector<const HelpPage*> Find(const QString& query);
  // True once the pages' text was read: it is read once per file.
  bool Built() const { return built_; }

 private:
  void Build();

  std::shared_ptr<const ChmFile> file_;
  std::vector<HelpPage> pages_;
  bool built_ = false;
};

// The text a reader sees in an HTML page: tags, comments, scripts and style sheets taken out,
// entities decoded, white space run together; a block's end parts words.
QString PageText(const QString& html);
// The text of the page's <title>, empty when it has none.
QString PageTitle(const QString& html);
// The form that searches compare: compatibility-decomposed (full-width letters as half-width)
// and case-folded.
QString SearchFolded(const QString& text);
// The title of the page `object` of the file ("/index.html"), else the object's name.
QString PageTitleOf(const ChmFile& file, const std::string& object);

}  // namespace velmor::help
