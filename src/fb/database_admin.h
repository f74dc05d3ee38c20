#pragma once

#include <string_view>

namespace fb {

class Attachment;

// Runs a whole CREATE DATABASE (or CREATE SCHEMA) statement, with its file name, user, password, page
// size and character set clauses, as the server reads it; the new database is left closed. Throws
// fb::Error, also when the text is some other statement.
void ExecuteCreateDatabase(std::string_view statement, int dialect, std::string_view client_library = {});

// Dialect in which the attachment prepares its statements from now on (1, 2 or 3).
void SetStatementDialect(Attachment& attachment, int dialect);

}  // namespace fb
