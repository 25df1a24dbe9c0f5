#pragma once
// Printing the open quote template on the report printer, and the flow of
// a multi object's nested items down its box across as many sheets as
// they need.
#include "estimating/quote/quote.h"
#include "platform/win32.h"

// Prints every page of the template, each followed by its continuation
// sheets, as the print job "Vantrel Document".
void print_quote(HWND canvas);

// The printed-page counter of the running job (1 for its first sheet).
int quote_printed_page();
void set_quote_printed_page(int page);

// What every printed sheet starts with: the black pen, the light grey
// brush, the standard font, transparent text aligned bottom-left.
void quote_sheet_setup(HDC dc);

// Flow drawing of one nested item into the multi object's box r from the
// flow position p (printer pixels), which it advances. mode 1: the first
// item on this sheet (no fit test); 2: a later one. 1 when the item is
// complete, 0 when it did not fit or goes on on the next sheet.
int flow_quote_item(HDC dc, QUOTE_ITEM& item, const RECT& r, int mode, int& p);
// A report or text file flowed line by line; its resume position carries
// the place to go on from to the next sheet.
int draw_textfile(HDC dc, QUOTE_ITEM& item, const RECT& r, int mode, int& p);
// The nested items of a multi object not yet done, flowed down its box; 1
// when all are done.
int draw_quote_multi_flow(HDC dc, QUOTE_ITEM& multi, const RECT& r);
