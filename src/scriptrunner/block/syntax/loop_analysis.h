#pragma once

namespace qvs {

class TQVSProcStatements;

// Marks each FOR SELECT and FOR EXECUTE STATEMENT loop of the complete list with what its body
// lets the loop do (kStmtBodyStaysLocal, kStmtIntegerBody), so that no run scans the body again.
void MarkLoopBodies(TQVSProcStatements& statements);

}  // namespace qvs
