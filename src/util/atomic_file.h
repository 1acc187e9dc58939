#pragma once
// Replacing a file as a whole: readers see either the old content or the new one, never a
// mix, and a failed write leaves the old file as it was.

#include <string>
#include <string_view>

namespace balvira {

// Writes `conteudo` to a temporary file beside the target that only its owner can read, syncs
// it, gives it the permissions of the file it replaces (0660 less the umask for a new file:
// never world access; in a set-group-id folder the group's read and write stay whatever the
// umask) and renames it over the target; a symbolic link keeps pointing to the
// file it names, which is the one replaced. Temporary files that earlier saves of the same
// target left behind when they were killed are removed first. On any failure the temporary
// file is removed, the old file stays intact and EDEDeException("Unable to write to " +
// caminho) is raised.
void GravaArquivoAtomico(const std::string& caminho, std::string_view conteudo);

}  // namespace balvira
