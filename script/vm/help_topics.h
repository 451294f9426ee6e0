// Help topics: the help command and the workspace's help requests open the
// program's help file at a topic, taken from the command's argument, else
// from the help-topic expression a script set, else a default text. Topics
// that name keywords are rewritten in the keyword table's own form before
// the help engine looks them up as partial keys.
#pragma once

#include "platform/win32/user/user_types.h"

#include <string>

// Topic texts hold at most this many characters.
constexpr size_t kMaxHelpTopic = 255;

// The help file: "VELMO.HLP" in the program's directory when it is
// installed, else empty. The application sets it at start-up.
void SetHelpFilePath(const std::string &path);
const std::string &HelpFilePath();
// The call that opens the program's help file for a help command and its
// data, answering what the help call answered. Until the application puts
// its help object in, the window layer's help call serves.
using ProgramHelpCall = int (*)(UINT command, ULONG_PTR data);
// Puts the call in; null brings the window layer's back. The call in force
// before (null for the window layer's).
ProgramHelpCall SetProgramHelpCall(ProgramHelpCall call);
// Opens the program's help file through the call in force.
int CallProgramHelp(UINT command, ULONG_PTR data);
// Sets the help file from the program's directory (empty when no help is
// installed there).
void FindProgramHelpFile();

// The help-topic expression and the work area (numbered from 0) it is
// evaluated in; an empty text clears it.
void SetHelpTopicExpression(const std::string &expression, uint16_t workArea);

// Shows the help file at the topic; an empty topic takes the help-topic
// expression's value (its errors raised), else the default topic.
void ShowHelpForTopic(std::string topic);
// The workspace's help request: HELP_CONTEXT, HELP_HELPONHELP and
// HELP_FINDER go to the help engine as they are; any other command shows
// the help-topic expression's topic, its errors ignored, else the default.
void ShowHelp(UINT command, ULONG_PTR data);
// The help command: the topic is the text on top of the value stack, which
// is dropped. Without a help file an error box says so.
void HelpCommand();
// The help-topic expression's text (at most 255 characters); empty when none
// is set or it failed. With `raise`, its error is raised again, and a value
// that is not a string raises error 163.
std::string EvaluateHelpTopic(bool raise);
// Rewrites the topic's leading words that are keywords in the form the
// keyword table holds; the first other word or character ends the rewriting.
void ExpandTopicKeywords(std::string &topic);
