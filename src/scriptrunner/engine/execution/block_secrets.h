#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// A block's text with the literal given for every password parameter of a built-in call masked,
// wherever the call's argument count is right or wrong: qvsc_smtp_SendMail('h', '25', 'u', 'x')
// shows '********' for 'x'. `secrets` gets each masked value, without its quotes.
std::string MaskBuiltinPasswordArguments(std::string_view text, std::vector<std::string>& secrets);

// The message with every one of the secrets replaced by asterisks where it stands as a word.
std::string MaskSecretWords(std::string message, const std::vector<std::string>& secrets);

}  // namespace qvs
