// Context numbers of the help file velmor.chm.
// Topics (1000-1099) are in the file's context map: HELP_CONTEXT opens the page.
// Pop-ups (2000-2099) are numbered texts in cshelp.txt, kept out of the context map so that
// HELP_CONTEXTPOPUP falls back to the text pop-up.
#define IDH_OVERVIEW 1000
#define IDH_OPEN 1010
#define IDH_LIST 1020
#define IDH_CHANGE_ENTRIES 1030
#define IDH_CHANGE_ARCHIVE 1040
#define IDH_REWRITTEN_FIELDS 1050
#define IDH_LIMITS 1060
#define IDH_COMMAND_LINE 1070
#define IDH_MESSAGES 1080
#define IDH_VERSION 1090
#define IDH_DATE_TIME 1100
#define IDH_HELP_VIEWER 1110
#define IDH_POPUP_DATE_PICKER 2000
#define IDH_POPUP_TIME_PICKER 2001
#define IDH_POPUP_LIST 2002
#define IDH_POPUP_OPEN 2010
#define IDH_POPUP_SELECT_ALL 2011
#define IDH_POPUP_CHANGE 2012
#define IDH_POPUP_ARC_CHANGE 2013
#define IDH_POPUP_EXIT 2014
