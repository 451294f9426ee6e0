// The render state shared by one render of a report and the drawing of one
// element with its events, which the container layout of the controls'
// floor reaches through the renderer the engine installs.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"

class COrvikPanelObject;
class IRender;
class ISupports;
class RenderInfoList;

// Elements fire canRender and onRender while this is on; a render switches
// it on, an event's error in a designed report switches it off.
void SetReportEventsEnabled(bool enabled);

// One element: hidden controls collapse to no height, canRender may veto,
// onRender follows the drawing. An event's error goes on to the caller
// unless the report is being designed (`design`): then it is dropped and
// events stay off for the rest of the render.
void RenderReportElement(HDC dc, IRender &render, RECT &area, COrvikPanelObject &element, int32_t flags,
                         RenderInfoList *hits, bool design);

// The hit list of the element being drawn (null when none is kept), for
// elements whose drawing records hits of their own (stream frames).
RenderInfoList *RenderingHits();

// Lets the controls' container layout draw through RenderReportElement and
// record hits; done once when the report classes are installed.
void InstallReportElementRenderer();

class CPageTemplate;
class CPrintDevice;
class CReport;

// The page template the next page uses; set before the first page and by
// the stream frames of each page. Taking it clears it.
bool SetNextPageTemplate(ISupports *pageTemplate);
CPageTemplate *TakeNextPageTemplate();
CPageTemplate *PeekNextPageTemplate();

// Render flags of a page.
constexpr int32_t kPageFlagMovedDown = 1;
constexpr int32_t kPageFlagNoBackground = 2;  // also: elements file HTML
constexpr int32_t kPageFlagSuppressed = 4;     // laid out, nothing written

// The report's `render`: every page from the first page template on, onto
// the report's output. False when nothing could be rendered, the device
// failed or the user cancelled.
bool RenderReport(CReport &report);
// One page; `render` false lays it out on the information context only.
bool RenderPage(CReport &report, CPageTemplate &page, CPrintDevice &device, bool render, int32_t flags,
                RenderInfoList *hits);
// One page into device contexts of the caller's (the report designer's);
// `last` tells whether no page follows. True when a page was rendered.
bool RenderDesignPage(CReport &report, HDC dc, HDC informationDC, bool &last, RenderInfoList *hits, bool restart);

// Before a render: every element of every page template pre-evaluated.
void PrepareRender(CReport &report);
int32_t PreEvaluateElements(CPageTemplate &container);
