// What a submitted page does to its form: the values the browser posted go
// into the controls the page offered, by name, and the submit then fires
// the server event it stands for: an image's click, the pressed button's
// onServerClick, or the form's onServerSubmit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDefWind;

// "&amp " (with its blank) as "&"; any other "&" stays.
std::string DecodeAmpersandEntity(std::string_view text);

// How posted names find repeated controls within one submit: the name that
// last matched a control, and the suffix ("_1", "_2", ...) that the next
// entry of that name carries.
struct PostedNameMatch {
  std::string lastMatched;
  int32_t suffix = 1;
};

// Entries are "name=value" texts; the first (the form's handle) is skipped
// and the list ends at an empty entry or one without "=". Answers true when
// an image click fired its own event.
bool ApplyPostedData(CDefWind &form, const std::vector<std::string> &entries);
// Stores one entry into the controls it names.
void ApplyPostedField(CDefWind &form, PostedNameMatch &match, std::string_view name, std::string_view value);
// Checks every entry before any is stored: false when a control refused
// its text, which each control the entries named then keeps to show again
// (the refused ones with their messages); nothing was stored.
bool CheckPostedData(CDefWind &form, const std::vector<std::string> &entries);
// onServerClick of the first shown, enabled push button whose caption is
// the pressed button's value, else the form's onServerSubmit; the queued
// script tasks run after it.
void FireServerClick(CDefWind &form, std::string_view buttonValue);
// The whole submit: the entries checked and applied, then, unless a text
// was refused, an image click took it or a change event released the form,
// the server click in the form's directory. The events may release the form: a caller that goes on with
// it after the submit holds a reference on it.
void SubmitPostedData(CDefWind &form, const std::vector<std::string> &entries, std::string_view buttonValue);
