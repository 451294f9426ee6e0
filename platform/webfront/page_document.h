// Turns an agent's page stream into the HTML document a browser gets: the
// header fields become the head and the body tag, the body goes inside the
// one form of the page (the controls' client scripts address it as
// document.forms[0]), whose action posts back to the same session. The page
// comes in code page 1252 and goes out in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/webfront/agent_answer.h"

std::string EscapeHtml(std::string_view text);

// formAction: the address the page's form posts to.
std::string PageDocument(const PageStream &page, std::string_view formAction);

// The page for a request whose session no longer exists.
std::string SessionEndedDocument();
// The page for a request the agent could not answer.
std::string AgentFailedDocument();
// The page for a new session while the pool holds as many as it may.
std::string TooManySessionsDocument();
